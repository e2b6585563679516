"""Shared fixtures: the tools the modules are checked against, and the
bundled samples. ctest sets OSTREL_TOOL and CALVANE_LIBRARY; run by hand,
the build tree's are found beside the modules."""

import ctypes
import json
import os
import pathlib
import subprocess

import pytest

import calvane
import ostrel


def _build_tree():
    return pathlib.Path(ostrel.__file__).resolve().parent.parent


@pytest.fixture(scope="session")
def ostrel_tool():
    path = os.environ.get("OSTREL_TOOL") or str(_build_tree() / "bin" / "ostrel")
    assert os.access(path, os.X_OK), f"the ostrel tool is not at {path}"
    return path


@pytest.fixture(scope="session")
def tool_json(ostrel_tool):
    """Runs `ostrel --json ARGS...` and returns the parsed document."""

    def run(*args):
        done = subprocess.run([ostrel_tool, "--json", *args], capture_output=True, check=True)
        return json.loads(done.stdout)

    return run


@pytest.fixture(scope="session")
def tool_text(ostrel_tool):
    def run(*args):
        return subprocess.run([ostrel_tool, *args], capture_output=True, check=True, text=True).stdout

    return run


@pytest.fixture(scope="session")
def sample_dir():
    directory = ostrel.sample_directory()
    assert directory, "the bundled sample is not beside the module"
    return pathlib.Path(directory)


@pytest.fixture(scope="session")
def graphs():
    return ostrel.Graphs()


@pytest.fixture(scope="session")
def calvane_sample():
    files = calvane.sample_files()
    assert files, "the bundled calvane sample is not beside the module"
    blob, nvm = (pathlib.Path(f).read_bytes() for f in files)
    return blob, nvm


@pytest.fixture(scope="session")
def calvane_c():
    path = os.environ.get("CALVANE_LIBRARY") or str(_build_tree() / "lib" / "libcalvane.so")
    return ctypes.CDLL(path)
