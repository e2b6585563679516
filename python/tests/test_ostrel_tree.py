"""Trees and nodes: reading, paths, and lifetimes that outlast their parents."""

import gc
import os
import pathlib

import pytest

import ostrel

# A small document whose paths repeat, so that "first match" and "every
# match" differ, with a node lacking the path's second step in front.
DOCUMENT = b"""<?xml version="1.0"?>
<graph_settings version="1.0">
  <sensor_modes id="1">
    <available_formats/>
  </sensor_modes>
  <sensor_modes id="2">
    <sensor_mode name="a" id="0"/>
    <sensor_mode name="b" id="1"/>
  </sensor_modes>
  <sensor_modes id="3">
    <sensor_mode name="c" id="2"/>
  </sensor_modes>
  <settings key="7" id="1"/>
</graph_settings>
"""


@pytest.fixture
def tree():
    return ostrel.load(DOCUMENT)


def test_paths_find_first_and_every_match(tree):
    root = tree.root
    every = root.find_all("sensor_modes:sensor_mode")
    assert [n.name for n in every] == ["a", "b", "c"]
    assert root["sensor_modes:sensor_mode"] == every[0]
    assert root["sensor_modes:sensor_mode:name"] == "a"
    assert root["settings:key"] == 7
    assert root.find_all("no_such_key") == []
    assert "settings" in root and "nothing_here" not in root
    assert root.get("sensor_modes:nothing", 42) == 42
    with pytest.raises(KeyError):
        root["sensor_modes:nothing"]


def test_node_fields(tree):
    settings = tree.root["settings"]
    assert settings.attributes == {"id": 1, "key": 7}
    assert settings.type is None and settings.name is None
    assert settings.key_text == "settings"
    assert settings.parent == tree.root and tree.root.parent is None
    modes = tree.root.find_all("sensor_modes")
    assert [m.attributes["id"] for m in modes] == [1, 2, 3]
    assert [c.key_text for c in modes[1].children] == ["sensor_mode", "sensor_mode"]


@pytest.mark.parametrize("kind", ["str", "path", "bytes", "gzip"])
def test_load_sources(sample_dir, tmp_path, kind):
    path = sample_dir / "graph_settings.xml"
    expected = ostrel.load(str(path)).dump()
    if kind == "path":
        source = path
    elif kind == "bytes":
        source = path.read_bytes()
    elif kind == "gzip":
        import gzip

        source = tmp_path / "settings.xml.gz"
        source.write_bytes(gzip.compress(path.read_bytes()))
    else:
        source = str(path)
    assert ostrel.load(source).dump() == expected


def _graph_node_and_port():
    graph = ostrel.Graphs().build({"key": 3})
    return graph.root, graph.port("yuv_pg:preview_out"), graph.dot()


def test_children_outlive_their_parents(sample_dir):
    # Every parent is dropped before its child is used: a node of a loaded
    # tree, the nodes and port of a result graph whose Graphs is gone too.
    tree = ostrel.load(sample_dir / "graph_settings.xml")
    node = tree.root["settings"]
    expected = node.attributes
    del tree
    root, port, dot = _graph_node_and_port()
    gc.collect()
    assert node.attributes == expected and "key" in expected
    assert node.parent.children[0].key_text
    assert port.node.parent.name == "yuv_pg" and port.width > 0
    assert root.find_all("yuv_pg")[0].name == "yuv_pg"
    assert "yuv_pg" in dot

    graphs = ostrel.Graphs()
    graph = graphs.build({"key": 5})
    descriptor_root = graphs.descriptor.root
    del graphs
    gc.collect()
    assert graph.kernels() and graph.frame_params()
    assert descriptor_root.children


def test_graphs_take_trees_and_bytes(sample_dir):
    descriptor = ostrel.load(sample_dir / "graph_descriptor.xml")
    settings = (sample_dir / "graph_settings.xml").read_bytes()
    graphs = ostrel.Graphs(descriptor=descriptor, settings=settings)
    assert graphs.descriptor is descriptor
    assert graphs.query({"sensor:mode_id": 2}) == [3, 5]
