#!/usr/bin/env python3
"""Fails on an include that goes up the application's layers.

The application's folders, from the bottom (CONTRIBUTING.md, Layers):

  0  crypto, asn1       device crypto and certificate readers
  1  core               what every subsystem stands on
  2  ui                 widgets, styled views, screen infrastructure
  3  the subsystems     shell, session, applock, activation, approval, credentials, orders, pkisim,
                        registration, account: any folder of KORVANE_PELLIX/ not named here; they
                        call each other both ways
  4  program            the program, and main.cpp

A file may include its own layer and those below it. The bottom layers log through the one log
call, so core's log header is open to them. Nothing under platform/ includes the application, and
the service stand-in builds only the application sources that judge nothing the client sends.

Usage: scripts/check-layers.py [ROOT]. Prints each offending include as FILE:LINE and exits 1.
"""

import pathlib
import re
import sys

LAYERS = {"crypto": 0, "asn1": 0, "core": 1, "ui": 2, "program": 4}
SUBSYSTEM_LAYER = 3
# Open to every layer: the one log call.
OPEN_TO_ALL = {"KORVANE_PELLIX/core/Log.h"}
# What service/ may take from the application: the log's rule of which names are secrets.
SERVICE_MAY_INCLUDE = {"KORVANE_PELLIX/core/LogRedaction.h"}

INCLUDE = re.compile(r'^\s*#\s*include\s*"(KORVANE_PELLIX/[^"]+)"')
SOURCE_SUFFIXES = {".h", ".hpp", ".cpp", ".cc"}


def layer_of(path_in_app):
    """The layer of a path relative to KORVANE_PELLIX/ ("core/Log.h", "main.cpp")."""
    parts = pathlib.PurePosixPath(path_in_app).parts
    if len(parts) == 1:  # main.cpp sits with the program
        return LAYERS["program"], "program"
    folder = parts[0]
    return LAYERS.get(folder, SUBSYSTEM_LAYER), folder


def includes(path):
    with open(path, encoding="utf-8", errors="replace") as source:
        for number, line in enumerate(source, 1):
            match = INCLUDE.match(line)
            if match:
                yield number, match.group(1)


def sources(folder):
    return sorted(p for p in folder.rglob("*") if p.suffix in SOURCE_SUFFIXES and p.is_file())


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent)
    faults = []

    app = root / "KORVANE_PELLIX"
    for path in sources(app):
        own_layer, own_folder = layer_of(path.relative_to(app).as_posix())
        for number, target in includes(path):
            if target in OPEN_TO_ALL:
                continue
            target_layer, target_folder = layer_of(target[len("KORVANE_PELLIX/"):])
            if target_layer > own_layer:
                faults.append(f"{path.relative_to(root)}:{number}: {own_folder}/ includes {target} "
                              f"from the layer above it ({target_folder}/)")

    for folder, allowed, why in ((root / "platform", set(), "the platform includes no application header"),
                                 (root / "service", SERVICE_MAY_INCLUDE,
                                  "the service stand-in checks the client with its own code")):
        for path in sources(folder):
            for number, target in includes(path):
                if target not in allowed:
                    faults.append(f"{path.relative_to(root)}:{number}: includes {target}: {why}")

    for fault in faults:
        print(fault)
    if faults:
        print(f"check-layers: {len(faults)} include(s) go up the layers (see CONTRIBUTING.md, Layers)")
        return 1
    print("check-layers: every include keeps to its layer")
    return 0


if __name__ == "__main__":
    sys.exit(main())
