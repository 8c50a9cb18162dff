#!/usr/bin/env python3
"""Makes a pseudo-translation from a source catalogue: every text 40 % longer and in brackets.

usage: pseudo_translate.py <source .ts> <output .ts>

Layouts that survive it have room for languages longer than English; the brackets show at a glance
a text that is cut at either end or one that never went through the translator. Placeholders (%1,
%n, %Ln) and line breaks are kept so the texts still fill in as the originals do.
"""
import math
import sys
import xml.etree.ElementTree as ET

PADDING = "ĕxtrā wördş "


def pseudo(text):
    if not text.strip():
        return text
    extra = math.ceil(len(text) * 0.4) - 2  # the brackets count towards the 40 %
    padding = (PADDING * (extra // len(PADDING) + 1))[: max(extra, 0)].rstrip()
    padding += "·" * (max(extra, 0) - len(padding))
    return "[" + text + padding + "]"


def main(source, output):
    tree = ET.parse(source)
    root = tree.getroot()
    root.set("language", "en")
    for message in root.iter("message"):
        text = message.findtext("source") or ""
        old = message.find("translation")
        if old is not None:
            message.remove(old)
        translation = ET.SubElement(message, "translation")
        if message.get("numerus") == "yes":
            for _ in range(2):
                ET.SubElement(translation, "numerusform").text = pseudo(text)
        else:
            translation.text = pseudo(text)
    tree.write(output, encoding="utf-8", xml_declaration=True)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
