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


def raw_tiff(path, pages):
    """Writes an uncompressed TIFF of `pages`, each a dict: width, height,
    bits, photometric, samples (colour samples per pixel), alpha (0 none,
    1 premultiplied, 2 unassociated), dpi and pixel (the sample values of one
    pixel) or pixels (a function of x giving them)."""
    out = bytearray(b"II*\0\0\0\0\0")
    previous_link = 4
    for page in pages:
        w, h, bits = page["width"], page["height"], page["bits"]
        samples = page["samples"] + (1 if page["alpha"] else 0)
        code = "<H" if bits == 16 else "<B"
        row = b""
        for x in range(w):
            values = page["pixels"](x) if "pixels" in page else page["pixel"]
            row += b"".join(struct.pack(code, v) for v in values)
        data = row * h
        data_at = len(out)
        out += data
        if len(out) % 2:
            out += b"\0"
        extra_at = len(out)
        out += b"".join(struct.pack("<H", bits) for _ in range(samples))
        res_at = len(out)
        out += struct.pack("<IIII", page["dpi"], 1, page["dpi"], 1)
        entries = [(256, 4, 1, w), (257, 4, 1, h),
                   (258, 3, samples, extra_at if samples > 2 else bits | (bits << 16) if samples == 2 else bits),
                   (259, 3, 1, 1), (262, 3, 1, page["photometric"]), (273, 4, 1, data_at),
                   (277, 3, 1, samples), (278, 4, 1, h), (279, 4, 1, len(data)),
                   (282, 5, 1, res_at), (283, 5, 1, res_at + 8), (284, 3, 1, 1), (296, 3, 1, 2)]
        if page["alpha"]:
            entries.append((338, 3, 1, page["alpha"]))
        entries.sort()
        ifd_at = len(out)
        struct.pack_into("<I", out, previous_link, ifd_at)
        out += struct.pack("<H", len(entries))
        for tag, kind, count, value in entries:
            out += struct.pack("<HHII", tag, kind, count, value)
        previous_link = len(out)
        out += b"\0\0\0\0"
    with open(path, "wb") as f:
        f.write(out)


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
    elif kind == "tiff16grey":
        # Mid grey at 100 dpi: 144 x 72 points.
        raw_tiff(path, [dict(width=200, height=100, bits=16, photometric=1, samples=1, alpha=0, dpi=100,
                             pixel=[0x8080])])
    elif kind == "tiff16rgb":
        # Two red pages at 150 dpi: 96 x 48 points.
        page = dict(width=200, height=100, bits=16, photometric=2, samples=3, alpha=0, dpi=150,
                    pixel=[0xffff, 0, 0])
        raw_tiff(path, [page, page])
    elif kind == "tiffrgba":
        # Left half transparent blue, right half opaque red, at 72 dpi: 100 x 100 points.
        raw_tiff(path, [dict(width=100, height=100, bits=8, photometric=2, samples=3, alpha=2, dpi=72,
                             pixels=lambda x: [0, 0, 255, 0] if x < 50 else [255, 0, 0, 255])])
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
