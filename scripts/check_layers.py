#!/usr/bin/env python3
"""Prints the include graph between the source tree's layers and fails on an
include that runs against the layer order.

Each layer may include only the layers below it; the sibling modules and the
reference host sit beside the stack and may use only what is named for them.
Tests, benchmarks, fuzz targets and tools may use everything."""
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent

# Bottom to top, with each layer's folder of public headers.
LAYERS = [
    ("contract", "host/include"),
    ("platform", "platform"),
    ("protocol", "protocol"),
    ("raster", "raster"),
    ("codec", "codec"),
    ("document", "document"),
    ("delivery", "delivery"),
    ("interchange", "interchange"),
    ("component", "component"),
]
BESIDE = {
    "siblings": {"contract", "platform", "protocol", "raster"},
    "host": {"contract"},
    "examples": {"contract"},
}
UNCHECKED = ("tests", "bench", "fuzz", "tools")

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def layer_of(path: pathlib.Path) -> str | None:
    rel = path.relative_to(ROOT).as_posix()
    for name, folder in sorted(LAYERS, key=lambda layer: -len(layer[1])):
        if rel.startswith(folder + "/"):
            return name
    top = rel.split("/", 1)[0]
    return top if top in BESIDE or top in UNCHECKED else None


def header_roots() -> list[pathlib.Path]:
    roots = [ROOT / "host/include"]
    roots += sorted(p for p in ROOT.glob("*/include") if p.is_dir() and p != ROOT / "host/include")
    return roots


def resolve(include: str, source: pathlib.Path, roots: list[pathlib.Path]) -> pathlib.Path | None:
    for base in [source.parent, *roots]:
        candidate = base / include
        if candidate.is_file():
            return candidate
    return None


def main() -> int:
    rank = {name: i for i, (name, _) in enumerate(LAYERS)}
    roots = header_roots()
    edges: dict[tuple[str, str], int] = {}
    wrong: list[str] = []
    for source in sorted(ROOT.rglob("*")):
        if source.suffix not in (".h", ".cpp", ".inc") or "build" in source.relative_to(ROOT).parts[:1]:
            continue
        owner = layer_of(source)
        if owner is None or owner in UNCHECKED:
            continue
        for include in INCLUDE.findall(source.read_text(errors="replace")):
            target = resolve(include, source, roots)
            if target is None:
                continue
            used = layer_of(target)
            if used is None or used == owner:
                continue
            edges[(owner, used)] = edges.get((owner, used), 0) + 1
            allowed = BESIDE[owner] if owner in BESIDE else {n for n, r in rank.items() if r < rank[owner]}
            if used not in allowed:
                wrong.append(f"{source.relative_to(ROOT)}: includes {include} ({owner} -> {used})")
    for (owner, used), count in sorted(edges.items()):
        print(f"{owner:12} -> {used:12} {count}")
    for line in wrong:
        print("against the layer order: " + line, file=sys.stderr)
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
