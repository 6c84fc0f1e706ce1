#!/usr/bin/python3
"""Makes one test document: make_fixture.py KIND PATH [TEXT]."""
import base64
import io
import struct
import sys
import zipfile


def image(path, size, mode="RGB", frames=1):
    from PIL import Image
    first = Image.new(mode, size, 0 if mode != "RGB" else (200, 30, 30))
    if frames > 1:
        more = [Image.new(mode, size, (30, 30, 200)) for _ in range(frames - 1)]
        first.save(path, save_all=True, append_images=more)
    else:
        first.save(path)


def docx(path, text):
    body = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
            '<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">'
            '<w:body><w:p><w:r><w:t>%s</w:t></w:r></w:p></w:body></w:document>' % text)
    types = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
             '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
             '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
             '<Default Extension="xml" ContentType="application/xml"/>'
             '<Override PartName="/word/document.xml" ContentType="application/'
             'vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>')
    rels = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
            '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/'
            'relationships/officeDocument" Target="word/document.xml"/></Relationships>')
    with zipfile.ZipFile(path, "w") as z:
        z.writestr("[Content_Types].xml", types)
        z.writestr("_rels/.rels", rels)
        z.writestr("word/document.xml", body)


def wmf(path, text):
    # A placeable metafile: a font, then the text.
    def record(function, words):
        data = b"".join(struct.pack("<h", w) for w in words)
        return struct.pack("<IH", 3 + len(words), function) + data
    font = struct.pack("<hhhhhBBBBBBBB", -40, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0) + b"Arial\0\0\0"
    font_words = struct.unpack("<%dh" % (len(font) // 2), font)
    raw = text.encode("ascii")
    if len(raw) % 2:
        raw += b"\0"
    text_words = [len(text)] + list(struct.unpack("<%dh" % (len(raw) // 2), raw)) + [100, 50]
    records = (record(0x0103, [8]) +                    # SETMAPMODE anisotropic
               record(0x020B, [0, 0]) +                 # SETWINDOWORG
               record(0x020C, [600, 1200]) +            # SETWINDOWEXT
               record(0x02FB, list(font_words)) +       # CREATEFONTINDIRECT
               record(0x012D, [0]) +                    # SELECTOBJECT
               record(0x0521, text_words) +             # TEXTOUT
               struct.pack("<IH", 3, 0))                # EOF
    size_words = (18 + len(records)) // 2
    header = struct.pack("<HHHIHIH", 1, 9, 0x300, size_words, 1, 12, 0)
    placeable = struct.pack("<IHhhhhHI", 0x9AC6CDD7, 0, 0, 0, 1200, 600, 1440, 0)
    check = 0
    for (w,) in struct.iter_unpack("<H", placeable[:20]):
        check ^= w
    placeable += struct.pack("<H", check)
    with open(path, "wb") as f:
        f.write(placeable + header + records)


def dxf(path, text):
    lines = ["0", "SECTION", "2", "HEADER", "9", "$ACADVER", "1", "AC1009", "0", "ENDSEC",
             "0", "SECTION", "2", "ENTITIES",
             "0", "TEXT", "8", "0", "10", "10.0", "20", "10.0", "40", "5.0", "1", text,
             "0", "LINE", "8", "0", "10", "0.0", "20", "0.0", "11", "100.0", "21", "50.0",
             "0", "ENDSEC", "0", "EOF"]
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


def png_bytes():
    from PIL import Image
    out = io.BytesIO()
    Image.new("RGB", (120, 80), (20, 160, 20)).save(out, "PNG")
    return out.getvalue()


def mht(path, text):
    html = ('<html><body><h1>%s</h1><img src="http://example.invalid/pics/dot.png"></body></html>' % text)
    png = base64.encodebytes(png_bytes()).decode("ascii")
    msg = ("MIME-Version: 1.0\r\n"
           "Content-Type: multipart/related; boundary=\"XYZ\"; type=\"text/html\"\r\n\r\n"
           "--XYZ\r\nContent-Type: text/html; charset=utf-8\r\n"
           "Content-Location: http://example.invalid/page.html\r\n\r\n" + html + "\r\n"
           "--XYZ\r\nContent-Type: image/png\r\nContent-Transfer-Encoding: base64\r\n"
           "Content-Location: http://example.invalid/pics/dot.png\r\n\r\n" + png + "\r\n--XYZ--\r\n")
    with open(path, "w") as f:
        f.write(msg)


def html(path, text):
    import os
    folder = os.path.dirname(path)
    with open(os.path.join(folder, "dot.png"), "wb") as f:
        f.write(png_bytes())
    with open(path, "w") as f:
        f.write('<html><body><h1>%s</h1><img src="dot.png"></body></html>' % text)


def main():
    kind, path = sys.argv[1], sys.argv[2]
    text = sys.argv[3] if len(sys.argv) > 3 else "HELLO"
    import os
    os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
    if kind == "landscape":
        image(path, (800, 400))
    elif kind == "portrait":
        image(path, (400, 800))
    elif kind == "tiff2":
        image(path, (300, 200), frames=2)
    elif kind == "tiff16":
        image(path, (50, 50), mode="I;16")
    elif kind == "docx":
        docx(path, text)
    elif kind == "wmf":
        wmf(path, text)
    elif kind == "dxf":
        dxf(path, text)
    elif kind == "mht":
        mht(path, text)
    elif kind == "html":
        html(path, text)
    else:
        sys.exit("unknown kind " + kind)


main()
