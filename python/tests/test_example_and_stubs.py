"""The lens-shading example writes its pictures; the type stubs and
docstrings describe the modules as they are."""

import ast
import os
import pathlib
import subprocess
import sys

import numpy as np
import pytest

import calvane
import ostrel

EXAMPLES = pathlib.Path(os.environ.get("OSTREL_EXAMPLES", pathlib.Path(__file__).parents[2] / "examples"))


def test_heatmap_example_writes_one_picture_per_table(tmp_path):
    script = EXAMPLES / "lens_shading_heatmap.py"
    subprocess.run([sys.executable, str(script), "--pgm", str(tmp_path)], check=True, capture_output=True)
    blob, nvm = (pathlib.Path(f).read_bytes() for f in calvane.sample_files())
    plain, corrected = calvane.parse(blob), calvane.parse(blob, nvm)
    pictures = sorted(tmp_path.glob("*.pgm"))
    assert len(pictures) == len(plain.lens_shading) > 0
    for picture in pictures:
        header, pixels = picture.read_bytes().split(b"\n255\n", 1)
        width, height = map(int, header.split(b"\n")[1].split())
        image = np.frombuffer(pixels, dtype=np.uint8).reshape(height, width)
        left, right = image[:, : width // 2 - 16], image[:, width // 2 + 16 :]
        assert image.max() == 255 and image.min() == 0
        # The corrected half differs from the blob's where the correction
        # changed the table.
        index = int(picture.stem.split("_")[2])
        changed = (plain.lens_shading[index].planes != corrected.lens_shading[index].planes).any()
        assert changed == (left.shape != right.shape or (left != right).any())


def _stub_names(module):
    stub = pathlib.Path(module.__file__).with_name(module.__name__ + ".pyi")
    tree = ast.parse(stub.read_text())
    names = {}
    for node in tree.body:
        if isinstance(node, (ast.FunctionDef, ast.ClassDef)):
            members = {n.name for n in node.body if isinstance(n, ast.FunctionDef)}
            names[node.name] = members
        elif isinstance(node, ast.AnnAssign):
            names[node.target.id] = set()
    return names


@pytest.mark.parametrize("module", [ostrel, calvane], ids=lambda m: m.__name__)
def test_stubs_name_what_the_module_has(module):
    stub = _stub_names(module)
    public = {n for n in dir(module) if not n.startswith("_")} | {"__version__"}
    assert set(stub) - {"Source", "Criteria", "Bytes"} == public
    for name, members in stub.items():
        value = getattr(module, name, None)
        if isinstance(value, type):
            have = set(dir(value))
            assert members - {"__init__"} <= have, name
            assert value.__doc__, f"{module.__name__}.{name} has no docstring"
        elif callable(value):
            assert value.__doc__, f"{module.__name__}.{name} has no docstring"
