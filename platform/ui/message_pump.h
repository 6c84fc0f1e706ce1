#pragma once
// Lets the pending events of the calling thread run: window messages, timer
// ticks, socket notifications, clicks on Stop. Every long loop of the program
// calls it between its steps, so that the window stays responsive and a stop
// request is seen. It never waits for an event; with no application object
// (a plain command-line tool) there is nothing to run.
namespace tkr::ui {

void PumpMessages();

}  // namespace tkr::ui
