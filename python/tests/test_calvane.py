"""Characterizations from Python: the record walk and the lens-shading
planes equal what the calvane tool reports, planes keep their owner alive,
and resize is bit for bit the C routine."""

import ctypes
import gc
import json
import os
import pathlib
import subprocess

import numpy as np
import pytest

import calvane


@pytest.fixture(scope="session")
def calvane_tool():
    import ostrel

    tool = os.environ.get("CALVANE_TOOL") or pathlib.Path(ostrel.__file__).parent.parent / "bin" / "calvane"
    assert os.access(tool, os.X_OK)
    return str(tool)


def test_records_equal_the_tool(calvane_sample, calvane_tool):
    blob, _ = calvane_sample
    tool = json.loads(subprocess.run([calvane_tool, "dump", "--json"], capture_output=True, check=True).stdout)
    expected = [dict(r, outcome=r.pop("result")) for r in tool["records"]]
    assert calvane.parse(blob).records == expected
    assert {r["outcome"] for r in expected} >= {"handled"}


def _pgm_samples(path):
    data = path.read_bytes()
    fields = []
    at = 0
    while len(fields) < 4:  # magic, width, height, maxval; comments skipped
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b"#":
            at = data.index(b"\n", at) + 1
            continue
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    width, height = int(fields[1]), int(fields[2])
    return np.frombuffer(data[at + 1:], dtype=">u2").reshape(height, width)


@pytest.mark.parametrize("corrected", [False, True])
def test_planes_equal_the_tool(calvane_sample, calvane_tool, tmp_path, corrected):
    blob, nvm = calvane_sample
    files = calvane.sample_files()
    characterization = calvane.parse(blob, nvm if corrected else None)
    tables = characterization.lens_shading
    assert tables
    # The tool numbers the colour cells that have a plane, table by table,
    # row by row, as .planes lays them out.
    number = 0
    for table in tables:
        assert table.cells == [(r, c) for r in range(4) for c in range(4) if table.plane_map[r, c] >= 0]
        for plane in table.planes:
            out = tmp_path / f"plane{number}.pgm"
            args = [calvane_tool, "dump", files[0], "--plane", str(number), "-o", str(out)]
            if corrected:
                args[3:3] = ["--nvm", files[1]]
            subprocess.run(args, capture_output=True, check=True)
            np.testing.assert_array_equal(plane, _pgm_samples(out))
            number += 1


def test_correction_changes_tables_not_ratios(calvane_sample):
    blob, nvm = calvane_sample
    plain, corrected = calvane.parse(blob), calvane.parse(blob, nvm)
    assert corrected.corrected and not plain.corrected
    assert any((a.planes != b.planes).any() for a, b in zip(plain.lens_shading, corrected.lens_shading))
    for a, b in zip(plain.lens_shading_ratio, corrected.lens_shading_ratio):
        np.testing.assert_array_equal(a.planes, b.planes)
        assert a.module_table == b.module_table and a.module_table >= 1
    table = plain.lens_shading[0]
    assert table.planes.shape == ((table.plane_map >= 0).sum(), table.height, table.width)
    assert table.planes.dtype == np.uint16 and table.module_table is None


def test_planes_are_read_only_and_outlive_their_characterization(calvane_sample):
    blob, nvm = calvane_sample
    characterization = calvane.parse(blob, nvm)
    table = characterization.lens_shading[-1]
    planes = table.planes
    expected = planes.copy()
    with pytest.raises(ValueError):
        planes[0, 0, 0] = 1
    copy = planes.copy()
    copy[0, 0, 0] ^= 1  # a copy is the user's to change
    del characterization, table
    gc.collect()
    calvane.parse(blob)  # reuses freed memory, were the planes left dangling
    np.testing.assert_array_equal(planes, expected)


def test_refused_blob(calvane_sample):
    blob, _ = calvane_sample
    broken = bytearray(blob)
    broken[30] ^= 0xFF  # the checksum no longer holds
    for data in (b"", b"short", bytes(broken)):
        with pytest.raises(calvane.Error) as caught:
            calvane.parse(data)
        assert caught.value.messages, data[:8]


def _c_array(array, ctype):
    return array.ctypes.data_as(ctypes.POINTER(ctype))


# method, dtype, out dtype, the C call on (lib, src, sw, sh, dst, dw, dh)
U16, U32, I32, U8, F32 = ctypes.c_uint16, ctypes.c_uint32, ctypes.c_int32, ctypes.c_uint8, ctypes.c_float
CASES = [
    ("bilinear", np.uint16, np.uint16, lambda c, s, sw, sh, d, dw, dh: c.resize_2d_array_uint16(_c_array(s, U16), sw, sh, _c_array(d, U16), dw, dh)),
    ("bilinear", np.uint8, np.uint8, lambda c, s, sw, sh, d, dw, dh: c.resize_2d_array_uint8(_c_array(s, U8), sw, sh, _c_array(d, U8), dw, dh)),
    ("bilinear", np.int32, np.int32, lambda c, s, sw, sh, d, dw, dh: c.resize_2d_array_int32(_c_array(s, I32), sw, sh, _c_array(d, I32), dw, dh)),
    ("bilinear", np.uint32, np.uint32, lambda c, s, sw, sh, d, dw, dh: c.resize_2d_array_uint32(_c_array(s, U32), sw, sh, _c_array(d, U32), dw, dh)),
    ("bilinear", np.float32, np.float32, lambda c, s, sw, sh, d, dw, dh: c.resize_2d_array_float(_c_array(s, F32), sw, sh, _c_array(d, F32), dw, dh)),
    ("nearest", np.uint16, np.uint16, lambda c, s, sw, sh, d, dw, dh: c.image_upscale_nearest_neighbor_uint16(_c_array(s, U16), _c_array(d, U16), sw, sh, dw, dh)),
    ("nearest", np.uint32, np.uint32, lambda c, s, sw, sh, d, dw, dh: c.image_nearest_neighbor_scale_uint32(_c_array(s, U32), sw, sh, _c_array(d, U32), dw, dh)),
    ("nearest", np.int32, np.int32, lambda c, s, sw, sh, d, dw, dh: c.image_nearest_neighbor_scale_interleaved_int32(_c_array(s, I32), sw, sh, 1, _c_array(d, I32), dw, dh)),
    ("bicubic", np.uint16, np.uint16, lambda c, s, sw, sh, d, dw, dh: c.bicubic_resize_u16_to_u16(_c_array(s, U16), sh, sw, 10, _c_array(d, U16), dh, dw)),
    ("bicubic", np.float32, np.uint16, lambda c, s, sw, sh, d, dw, dh: c.bicubic_resize_32f_to_u16p10(_c_array(s, F32), sh, sw, _c_array(d, U16), dh, dw)),
    ("area", np.uint16, np.uint16, lambda c, s, sw, sh, d, dw, dh: c.image_downscale_u16_to_u16((ctypes.c_void_p * 1)(s.ctypes.data), (ctypes.c_void_p * 1)(d.ctypes.data), sw, sh, 10, dw, dh, 10, 1, None)),
    ("area", np.float32, np.uint16, lambda c, s, sw, sh, d, dw, dh: c.image_downscale_32f_to_u16p10((ctypes.c_void_p * 1)(s.ctypes.data), (ctypes.c_void_p * 1)(d.ctypes.data), sw, sh, dw, dh, 1, None)),
]


@pytest.mark.parametrize("method, dtype, out_dtype, c_call", CASES, ids=[f"{c[0]}-{np.dtype(c[1]).name}" for c in CASES])
@pytest.mark.parametrize("src, dst", [((17, 13), (65, 49)), ((64, 48), (17, 13)), ((5, 9), (3, 3))])
def test_resize_matches_the_c_routine(calvane_c, method, dtype, out_dtype, c_call, src, dst):
    rng = np.random.default_rng(sum(src) * 7 + sum(dst))
    (sw, sh), (dw, dh) = src, dst
    if method == "area" and (dw >= sw or dh >= sh):
        pytest.skip("area averaging only scales down")
    if np.issubdtype(dtype, np.floating):
        plane = rng.uniform(0, 4, size=(sh, sw)).astype(dtype)
    else:
        info = np.iinfo(dtype)
        high = min(info.max, 4096) if method in ("bicubic", "area") else info.max
        plane = rng.integers(max(info.min, -(2**20)), high, size=(sh, sw), endpoint=True, dtype=dtype)
    expected = np.zeros((dh, dw), dtype=out_dtype)
    assert c_call(calvane_c, np.ascontiguousarray(plane), sw, sh, expected, dw, dh) == 0
    kwargs = {"fraction_bits": 10} if method in ("bicubic", "area") and dtype == np.uint16 else {}
    result = calvane.resize(plane, width=dw, height=dh, method=method, **kwargs)
    assert result.dtype == out_dtype and result.shape == (dh, dw)
    assert result.tobytes() == expected.tobytes()


def test_resize_takes_views_and_refuses_bad_input():
    plane = np.arange(20 * 30, dtype=np.uint16).reshape(20, 30)
    view = plane[::2, ::3]  # not contiguous: the module copies it first
    np.testing.assert_array_equal(
        calvane.resize(view, width=7, height=5), calvane.resize(view.copy(), width=7, height=5)
    )
    with pytest.raises(ValueError):
        calvane.resize(plane[None], width=4, height=4)
    with pytest.raises(ValueError):
        calvane.resize(plane, width=0, height=4)
    with pytest.raises(ValueError):
        calvane.resize(plane, width=70000, height=4)
    with pytest.raises(ValueError):
        calvane.resize(plane, width=4, height=4, method="lanczos")
    with pytest.raises(TypeError):
        calvane.resize(plane.astype(np.float64), width=4, height=4)
    with pytest.raises(calvane.Error) as caught:
        calvane.resize(plane, width=1, height=4)  # bilinear needs two samples a side
    assert caught.value.status == 32
