// RAR
