#!/usr/bin/env python3
"""Reads the JSON Lines of tolvix --output json from standard input with Python's own parser and prints
every leaf as "N PATH=VALUE" (N the object's line, from 0; VALUE as JSON), empty lists and objects as
leaves too, and for every path an object names in "latin1" a line "N latin1 PATH=HEX" with the bytes its
text maps back to. With --properties it prints instead, per object shown, "N name=NAME" and one
"N NAME=VALUE" per property text, NAME the property's own name and VALUE the text as it is. A line that
is not one JSON object is reported and the exit status is 1."""

import json
import re
import sys

PATH_STEP = re.compile(r'\.?([A-Za-z_][A-Za-z0-9_]*)|\[(\d+)\]|\[("(?:[^"\\]|\\.)*")\]')


def path_of(parent, key):
    if isinstance(key, int):
        return f"{parent}[{key}]"
    if re.fullmatch(r"[A-Za-z_][A-Za-z0-9_]*", key):
        return f"{parent}.{key}" if parent else key
    return f"{parent}[{json.dumps(key, ensure_ascii=False)}]"


def leaves(value, path, out):
    if isinstance(value, dict) and value:
        for key, item in value.items():
            leaves(item, path_of(path, key), out)
    elif isinstance(value, list) and value:
        for index, item in enumerate(value):
            leaves(item, path_of(path, index), out)
    else:
        out.append((path, json.dumps(value, ensure_ascii=False)))


def own_name(path):
    """The last member name of a path, its list indexes dropped."""
    last = re.sub(r"(\[[0-9]+\])+$", "", path)
    quoted = re.search(r'\[("(?:[^"\\]|\\.)*")\]$', last)
    return json.loads(quoted.group(1)) if quoted else last.rsplit(".", 1)[-1]


def follow(value, path):
    position = 0
    while position < len(path):
        step = PATH_STEP.match(path, position)
        if not step:
            raise ValueError(f"bad member path {path!r}")
        name, index, quoted = step.groups()
        value = value[int(index)] if index is not None else value[name if name is not None else json.loads(quoted)]
        position = step.end()
    return value


def main():
    status = 0
    for number, line in enumerate(sys.stdin.buffer.read().split(b"\n")[:-1]):
        try:
            document = json.loads(line.decode("utf-8"))
            if not isinstance(document, dict):
                raise ValueError("not an object")
        except ValueError as error:
            print(f"{number} INVALID {error}: {line!r}")
            status = 1
            continue
        if "--properties" in sys.argv:
            for shown in document.get("objects", []):
                print(f"{number} name={shown['name']}")
                out = []
                leaves(shown.get("properties", {}), "", out)
                for path, value in out:
                    text = json.loads(value)
                    if isinstance(text, str):
                        print(f"{number} {own_name(path)}={text}")
            continue
        out = []
        leaves(document, "", out)
        for path, value in out:
            print(f"{number} {path}={value}")
        for path in document.get("latin1", []):
            print(f"{number} latin1 {path}={follow(document, path).encode('latin-1').hex()}")
    sys.exit(status)


main()
