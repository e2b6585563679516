"""The bundled sample end to end: what the module says equals what the
ostrel tool prints for the same files."""

import subprocess
import sys

import pytest

import ostrel

# The tool's JSON names the bits-per-pixel pair "bpp" {input, output} and
# adds a label; everything else carries the C field names the module uses.
def _tool_record(record):
    record = dict(record)
    record.pop("enable_label")
    bpp = record.pop("bpp")
    record["bpp_info"] = {"input_bpp": bpp["input"], "output_bpp": bpp["output"]}
    return record


@pytest.mark.parametrize("key", [3, 5])
@pytest.mark.parametrize("by, flags", [("stream", []), ("program_group", ["--pg"])])
def test_kernel_records_equal_the_tool(graphs, tool_json, key, by, flags):
    expected = {}
    for group in tool_json("kernels", *flags, f"key={key}")["groups"]:
        expected[group[by]] = [_tool_record(k) for k in group["kernels"]]
    records = graphs.build({"key": key}).kernels(by=by)
    assert records == expected
    assert any(records.values()), "the sample has kernel records to compare"


@pytest.mark.parametrize("key", [3, 5])
def test_frame_params_equal_the_tool(graphs, tool_json, key):
    expected = tool_json("frame-params", f"key={key}")["frame_params"]
    assert graphs.build({"key": key}).frame_params() == expected


def test_query_equals_the_tool(graphs, tool_json):
    for strict, flags in ((False, []), (True, ["--strict"])):
        criteria = {"sensor:mode_id": "2", "key": 5}
        words = [f"{path}={value}" for path, value in criteria.items()]
        expected = [m["key"] for m in tool_json("query", *flags, *words)["matches"]]
        assert graphs.query(criteria, strict=strict) == expected
    assert graphs.query({"sensor:mode_id": "2"}) == [3, 5]


def test_dump_equals_the_tool(sample_dir, tool_text):
    # Items print in key order, and a process numbers new keys as it first
    # meets them; the comparison runs in a fresh interpreter, as the tool
    # runs in a fresh process.
    for name in ("graph_descriptor.xml", "graph_settings.xml"):
        path = sample_dir / name
        tool_lines = tool_text("dump", str(path)).splitlines(keepends=True)
        assert tool_lines[0].startswith("# ")
        script = "import ostrel, sys; sys.stdout.write(ostrel.load(sys.argv[1]).dump())"
        ours = subprocess.run([sys.executable, "-c", script, str(path)], capture_output=True, check=True, text=True)
        assert ours.stdout == "".join(tool_lines[1:])


def test_dot_equals_the_tool(graphs, tool_text):
    assert graphs.build({"key": 3}).dot() == tool_text("graph", "--dot", "key=3")


def test_formats_equal_the_tool(tool_json):
    ours = [{k: v for k, v in f.items() if k not in ("layout_param", "id")} for f in ostrel.formats()]
    assert ours == tool_json("formats")["formats"]


def test_port_buffers(graphs, tool_json):
    graph = graphs.build({"key": 3})
    port = graph.port("yuv_pg:preview_out")
    frame = tool_json("formats", port.format, "--width", str(port.width), "--height", str(port.height))["frame"]
    assert (port.stride, port.frame_size) == (frame["stride"], frame["frame_size"])
    assert port.peer is not None and port.peer in port.peers
    assert port.node.parent.name == "yuv_pg"
    with pytest.raises(ostrel.NotFound):
        graph.port("yuv_pg:no_such_port")
