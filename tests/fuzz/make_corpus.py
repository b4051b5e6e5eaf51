#!/usr/bin/env python3
"""Writes the fuzzer's seed corpus: state blobs in the plug-in's own layout
('VC2!', little-endian length, single-line XML, a zero byte), valid and nearly so."""
import pathlib
import struct

HEADER = '<?xml version="1.0" encoding="UTF-8"?> '


def blob(xml: str, length_delta: int = 0) -> bytes:
    text = (HEADER + xml).encode("utf-8")
    return b"VC2!" + struct.pack("<I", len(text) + length_delta) + text + b"\0"


def params(threshold="-68.0", attack="26.0", release="200.0", root="TorrixParameters") -> str:
    return (f'<{root}><PARAM id="attack" value="{attack}"/><PARAM id="release" value="{release}"/>'
            f'<PARAM id="threshold" value="{threshold}"/></{root}>')


seeds = {
    "defaults": blob(params()),
    "extremes-low": blob(params("-80.0", "0.1", "5.0")),
    "extremes-high": blob(params("-10.0", "50.0", "500.0")),
    "off-grid": blob(params("-43.21", "12.34", "123.45")),
    "out-of-range": blob(params("-95", "1000", "-3")),
    "lower-case-root": blob(params(root="torrixparameters")),
    "only-threshold": blob('<TorrixParameters><PARAM id="threshold" value="-40"/></TorrixParameters>'),
    "missing-value": blob('<TorrixParameters><PARAM id="attack"/></TorrixParameters>'),
    "non-finite": blob(params("nan", "inf", "-inf")),
    "unknown-child": blob('<TorrixParameters><PARAM id="mix" value="3"/></TorrixParameters>'),
    "long-length-field": blob(params(), 1000),
    "wrong-root": blob('<Other><PARAM id="threshold" value="-20"/></Other>'),
}

# Five more seeds kept beside these are inputs the fuzzer found that broke the
# framework's XML reader: "invalid-utf8-header", "invalid-utf8-in-value" and
# "character-reference-outside-unicode" made it read past its buffer,
# "instruction-inside-element" and "unknown-entity-inside-element" made it loop for
# ever. The plug-in now checks a state's text (SavedStateReader) before the reader
# sees it.
folder = pathlib.Path(__file__).parent / "corpus"
folder.mkdir(exist_ok=True)
for name, data in seeds.items():
    (folder / name).write_bytes(data)
print(f"wrote {len(seeds)} seeds to {folder}")
