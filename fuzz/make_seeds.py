#!/usr/bin/env python3
"""Makes the seed corpora of fuzz/corpus/ from the tests' own fixtures: the
string literals of the tests that exercise each decoder (JSON targets keep
the literals that parse as JSON), golden files, and the program's own
resource files. Run again after tests gain fixtures; files are named by
their content's hash, so nothing is duplicated.

    fuzz/make_seeds.py
"""
import hashlib
import json
import pathlib
import re
import struct

root = pathlib.Path(__file__).resolve().parent.parent
tests = root / "tests"
corpus = root / "fuzz" / "corpus"

RAW = re.compile(r'R"([^(\s]*)\((.*?)\)\1"', re.S)
PLAIN = re.compile(r'(?<![A-Za-z0-9_])(?:u8|u|U|L)?"((?:[^"\\\n]|\\.)*)"')


def unescape(body: str) -> bytes:
    out = bytearray()
    i = 0
    simple = {"n": b"\n", "t": b"\t", "r": b"\r", "0": b"\0", "\\": b"\\", '"': b'"', "'": b"'", "a": b"\a",
              "b": b"\b", "f": b"\f", "v": b"\v", "?": b"?"}
    while i < len(body):
        c = body[i]
        if c != "\\":
            out += c.encode("utf-8")
            i += 1
            continue
        n = body[i + 1] if i + 1 < len(body) else ""
        if n == "x":
            m = re.match(r"[0-9a-fA-F]{1,2}", body[i + 2:])
            out.append(int(m.group(0), 16) if m else 0)
            i += 2 + (len(m.group(0)) if m else 0)
        elif n in ("u", "U"):
            width = 4 if n == "u" else 8
            code = int(body[i + 2:i + 2 + width] or "0", 16)
            out += chr(code).encode("utf-8", "surrogatepass")
            i += 2 + width
        elif n.isdigit():
            m = re.match(r"[0-7]{1,3}", body[i + 1:])
            out.append(int(m.group(0), 8) & 0xFF)
            i += 1 + len(m.group(0))
        else:
            out += simple.get(n, n.encode("utf-8"))
            i += 2
    return bytes(out)


def literals(paths):
    for path in paths:
        text = path.read_text(encoding="utf-8")
        for m in RAW.finditer(text):
            yield m.group(2).encode("utf-8")
        without_raw = RAW.sub("", text)
        for m in PLAIN.finditer(without_raw):
            yield unescape(m.group(1))


def is_json(data: bytes) -> bool:
    try:
        json.loads(data.decode("utf-8"))
        return True
    except (UnicodeDecodeError, ValueError):
        return False


def put(target, data: bytes, prefix: bytes = b""):
    data = prefix + data
    folder = corpus / target
    folder.mkdir(parents=True, exist_ok=True)
    (folder / hashlib.sha1(data).hexdigest()[:16]).write_bytes(data)


def files(*patterns):
    found = []
    for p in patterns:
        found += sorted(tests.glob(p))
    return found


def json_seeds(target, *patterns, minimum=2):
    for data in literals(files(*patterns)):
        if len(data) >= minimum and is_json(data):
            put(target, data)


def text_seeds(target, *patterns, prefix=b"", minimum=3):
    for data in literals(files(*patterns)):
        if len(data) >= minimum:
            put(target, data, prefix)


golden = (tests / "core" / "app_settings_default.golden.json").read_bytes()

# Settings: whole documents, and each section of the default one.
put("settings_document", golden)
json_seeds("settings_document", "core/app_settings*_test.cpp", "support/settings_store_test.cpp")
for key, value in json.loads(golden).items():
    put("settings_sections", json.dumps(value, separators=(",", ":")).encode())
json_seeds("settings_sections", "core/*preferences*_test.cpp", "core/preference_sections_test.cpp",
           "core/background_opacity_test.cpp")

# The defaults file: the tests' INI texts, and the default record as the
# store writes it.
text_seeds("defaults_file", "platform/ini_defaults_store_test.cpp", "support/settings_store_test.cpp")
compact = json.dumps(json.loads(golden), separators=(",", ":")).encode()
escaped = compact.replace(b"\\", b"\\\\").replace(b'"', b'\\"')
put("defaults_file", b'[General]\nTarnwick.settings.v1="@ByteArray(' + escaped + b')"\n')
put("defaults_file", b'[General]\nTarnwick.settings.v1="@ByteArray({})"\nTarnwick.NotesWindow.v2=@Rect(10 20 300 200)\n')

json_seeds("annotation_document", "core/annotation_document_test.cpp", "core/annotation_hit_test_test.cpp",
           "core/annotation_flattener_test.cpp", "screendraw/screen_drawing_store_test.cpp")
json_seeds("screen_drawing_store", "core/annotation_document_test.cpp", "screendraw/screen_drawing_store_test.cpp")
text_seeds("screen_drawing_store", "screendraw/screen_drawing_store_test.cpp")
json_seeds("core_json_models", "core/rect_test.cpp", "core/capture_preferences_test.cpp",
           "core/display_geometry_test.cpp", "core/placement_*_test.cpp", "core/layout_preset_test.cpp",
           "core/hotkey_action_test.cpp", "core/modifier_set_test.cpp", "core/annotation_color_test.cpp",
           "core/screen_draw_tool_test.cpp", minimum=1)
json_seeds("key_combo", "core/key_combo_test.cpp", "core/app_settings_json_test.cpp")

text_seeds("deep_link", "app/deep_link_test.cpp", "core/media_link_test.cpp")
json_seeds("launch_message", "app/single_instance_test.cpp")
for args in ([b"tarnwick://draw", b"/tmp/a.png"], [b"file:///tmp/x%20y.png", b"../b.txt", b"c"],
             [b"tarnwick://video?url=https%3A%2F%2Fyoutu.be%2Fabc"]):
    put("launch_message", b"\0".join(args))

text_seeds("rtf_text", "support/rtf_text_extractor_test.cpp", "support/clipboard_text_service_test.cpp")
text_seeds("desktop_entry", "platform/desktop_entry_test.cpp", "platform/xdg_autostart_login_item_test.cpp")
for entry in (root / "resources" / "app").glob("*.desktop"):
    put("desktop_entry", entry.read_bytes())
text_seeds("notes_file", "core/notes_file_store_test.cpp", "notes/*_test.cpp")
text_seeds("translation_reply", "core/google_translate_parser_test.cpp")
text_seeds("ocr_text_actions", "ocr/text_link_scanner_test.cpp", "ocr/ocr_action_set_test.cpp",
           "ocr/ocr_preview_action_test.cpp")
text_seeds("screenshot_name", "screenshot/screenshot_recognition_test.cpp", prefix=b"\1")
text_seeds("screenshot_name", "screenshot/screenshot_recognition_test.cpp", prefix=b"\0", minimum=8)

text_seeds("media_page_message", "media/media_page_message_test.cpp", minimum=1)
for name, body in (("mediaStatus", "ready"), ("mediaStatus", "video:dQw4w9WgXcQ"),
                   ("mediaStatus", "url:https://www.youtube.com/watch?v=dQw4w9WgXcQ"), ("mediaError", "150")):
    put("media_page_message", json.dumps([name, body]).encode())
text_seeds("translation_text", "translate/*_test.cpp", minimum=1)


# The video page's frames: CBOR maps behind their length (the first byte of
# an input picks the size of the pieces the stream arrives in).
def cbor_head(major, length):
    if length < 24:
        return bytes([major << 5 | length])
    for extra, width in ((24, 1), (25, 2), (26, 4)):
        if length < 1 << (8 * width):
            return bytes([major << 5 | extra]) + length.to_bytes(width, "big")
    raise ValueError(length)


def cbor(value):
    if isinstance(value, bool):
        return b"\xf5" if value else b"\xf4"
    if isinstance(value, int):
        return cbor_head(0, value)
    if isinstance(value, float):
        return b"\xfb" + __import__("struct").pack(">d", value)
    if isinstance(value, bytes):
        return cbor_head(2, len(value)) + value
    if isinstance(value, str):
        data = value.encode()
        return cbor_head(3, len(data)) + data
    if isinstance(value, list):
        return cbor_head(4, len(value)) + b"".join(cbor(v) for v in value)
    return cbor_head(5, len(value)) + b"".join(cbor(k) + cbor(v) for k, v in value.items())


def wire(*frames):
    return b"".join(len(cbor(f)).to_bytes(4, "big") + cbor(f) for f in frames)


state = {"u": "http://127.0.0.1:8765/page", "b": True, "f": False, "p": 4242}
for piece, frames in ((0, [{"t": "ready", "s": state, "window": 20971525}]),
                      (3, [{"t": "message", "s": state, "name": "mediaStatus", "body": "video:dQw4w9WgXcQ"},
                           {"t": "loadFinished", "s": state, "ok": True, "cancelled": False, "error": "",
                            "history": b"\0\0\0\3"}]),
                      (7, [{"t": "navigation", "id": 7, "url": "https://example.com/", "kind": 0,
                            "mainFrame": True, "gesture": True},
                           {"t": "drag", "phase": "move", "x": 10.5, "y": -3.0},
                           {"t": "key", "key": 87, "modifiers": 67108864, "text": "w"}])):
    put("media_page_wire", bytes([piece]) + wire(*frames))

# Images: the program's own icons and small pictures in other formats.
images = sorted((root / "fuzz" / "images").glob("*"))
for image in images:
    data = image.read_bytes()
    put("screenshot_image", data)
    put("screenshot_editor_image", data)
    put("clipboard_pin_content", data, b"\0" if image.suffix == ".png" else b"\1" if image.suffix == ".tiff" else b"\3")
text_seeds("clipboard_pin_content", "support/clipboard_pin_content_test.cpp", prefix=b"\2")
text_seeds("clipboard_pin_content", "support/clipboard_pin_content_test.cpp", prefix=b"\5")


# TGA pictures of two by two pixels, one of each kind the reader takes.
def tga(kind, bits, pixels, descriptor=0x20, palette=b"", entry_bits=0):
    entries = len(palette) // (entry_bits // 8) if palette else 0
    header = struct.pack("<BBBHHBHHHHBB", 0, 1 if palette else 0, kind, 0, entries, entry_bits, 0, 0, 2, 2,
                         bits, descriptor)
    return header + palette + pixels


two_colours = b"\x44\xaa\x88\x99\x33\x22"
for picture in (tga(1, 8, b"\0\1\1\0", palette=two_colours, entry_bits=24),
                tga(2, 24, two_colours + two_colours[::-1]),
                tga(2, 32, b"\x10\x20\x30\x40" * 4, descriptor=0x08),
                tga(2, 16, b"\x1f\x80\xe0\x03" * 2, descriptor=0x31),
                tga(3, 8, b"\0\x40\x80\xff"),
                tga(9, 8, b"\x01\0\1\x81\1", palette=two_colours, entry_bits=24, descriptor=0),
                tga(10, 24, b"\x83" + two_colours[:3])):
    put("tga_image", picture)


# Dictionaries: the keywords of each format, taken from the readers' own
# sources, so the fuzzer composes valid-looking input sooner.
def write_dict(target, words):
    lines = ["# Keywords of the format (made by fuzz/make_seeds.py)."]
    for w in sorted(set(words)):
        lines.append('"' + "".join(c if 32 <= ord(c) < 127 and c not in '"\\' else "\\x%02X" % ord(c)
                                   for c in w) + '"')
    (root / "fuzz" / "dict" / (target + ".dict")).write_text("\n".join(lines) + "\n")


def quoted_words(*sources):
    words = set()
    for source in sources:
        for path in sorted(root.glob(source)):
            words |= set(re.findall(r'"([A-Za-z][A-Za-z0-9]{1,40})"', path.read_text(encoding="utf-8")))
    return words


def json_words(keys):
    return [f'"{k}":' for k in keys] + ["{", "}", "[", "]", "null", "true", "false", "-0", "1e308", "0.5"]


def golden_keys(value):
    if isinstance(value, dict):
        for k, v in value.items():
            yield k
            yield from golden_keys(v)
    elif isinstance(value, list):
        for v in value:
            yield from golden_keys(v)


settings_keys = set(golden_keys(json.loads(golden))) | quoted_words("src/core/*preferences*.cpp",
                                                                    "src/core/app_settings.cpp")
write_dict("settings_document", json_words(settings_keys))
write_dict("settings_sections", json_words(settings_keys))
write_dict("defaults_file", json_words(settings_keys) + ["[General]", "Tarnwick.settings.v1=", "@ByteArray(",
                                                          "@Variant(", "\\n", "\\\"", ";", "\n", "\r\n"])
annotation_keys = quoted_words("src/core/annotation_*.cpp")
write_dict("annotation_document", json_words(annotation_keys))
write_dict("screen_drawing_store", json_words(annotation_keys))
write_dict("core_json_models", json_words(quoted_words("src/core/rect.cpp", "src/core/capture_*.cpp",
                                                       "src/core/display_geometry.cpp", "src/core/placement_*.cpp",
                                                       "src/core/layout_preset.cpp", "src/core/hotkey_action.cpp",
                                                       "src/core/screen_draw_tool.cpp", "src/core/annotation_color.cpp")))
write_dict("key_combo", json_words(["keyCode", "modifiers"]) + ["4294967295", "4294967296", "262144", "1048576"])
write_dict("deep_link", ["tarnwick://", "tarnwick:", "actions", "draw", "notes", "calendar", "translate", "video",
                         "media", "/hide", "/show", "/toggle", "?url=", "&", "%", "%25", "%3A%2F%2F", "https://",
                         "http://", "youtu.be/", "www.youtube.com/watch?v=", "/shorts/", "/embed/", "@", "#", "[::1]"])
write_dict("launch_message", json_words(["urls", "files"]) + ["tarnwick://", "file://", "file:", "/", "..", "./",
                                                               "//", "\0", "~"])
write_dict("rtf_text", ["{\\rtf1", "\\" + "'e9", "\\u8364?", "\\uc1", "\\uc0", "{\\*", "\\bin", "}", "{"] +
           ["\\" + w for w in quoted_words("src/support/rtf_text_extractor.cpp")] + ["\\ansicpg1252", "\\-"])
write_dict("desktop_entry", ["[Desktop Entry]", "Exec=", "Hidden=true", "X-GNOME-Autostart-enabled=false",
                             "\\s", "\\n", "\\t", "\\r", "\\\\", "%f", "%F", "%u", "%U", "%%", "\"", "\\\"", "`", "$",
                             "#", "[", "]", "\n"])
write_dict("media_page_message", ["mediaStatus", "mediaError", "ready", "video:", "url:", "https://", "http://",
                                  "[", "]", ",", "\"", "null", "{}", "\\u0000"])
write_dict("translation_reply", ["[", "]", "null", "\"en\"", "\"de\"", "\\u0000", "\\ud83d\\ude00", ",", "\"\"",
                                 "[[[", "]]]", "1", "true"])
write_dict("ocr_text_actions", ["http://", "https://", "www.", ".com", "mailto:", "@", "+1 ", "+49 ", "(555) ",
                                "Street", "St", "Ave", "Road", "straße", "Str.", "Berlin", "CA 95014", ", ", "\t",
                                "\n", "  ", "|", "**", "[", "](", ")", "\x1f", "xn--"])
write_dict("screenshot_name", ["bplist00", "<plist version=\"1.0\">", "</plist>", "<true/>", "<false/>",
                               "<integer>", "</integer>", "<real>", "</real>", "\x09", "\x08", "\x10", "\x23",
                               "\xff\xff\xff\xff\xff\xff\xff\xff", "\x1f", "Screenshot", ".png", ".jpg"])
