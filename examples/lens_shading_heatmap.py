#!/usr/bin/env python3
"""Writes one picture per lens-shading table of a camera module: the table
as the characterization blob gives it beside the same table corrected with
the module's own memory, each colour cell a heat map.

    lens_shading_heatmap.py [--blob FILE] [--nvm FILE] [OUTPUT_DIR]

Without --blob and --nvm it reads the bundled sample. With matplotlib the
pictures are PNG files; without it, 8-bit PGM files made with numpy alone
(the two halves side by side, brighter for larger gains).
"""

import argparse
import pathlib
import sys

import numpy as np

import calvane


def read_inputs(args):
    blob, nvm = args.blob, args.nvm
    if blob is None or nvm is None:
        sample = calvane.sample_files()
        if sample is None:
            sys.exit("lens_shading_heatmap: no --blob/--nvm given and the bundled sample is not installed")
        blob = blob or sample[0]
        nvm = nvm or sample[1]
    return pathlib.Path(blob).read_bytes(), pathlib.Path(nvm).read_bytes()


def cell_mosaic(table):
    """The table's cells laid out as they sit in the 4 x 4 colour pattern;
    cells without a plane stay empty (NaN)."""
    planes = table.planes.astype(np.float64) / (1 << table.precision)
    rows = 1 + max(r for r, _ in table.cells)
    columns = 1 + max(c for _, c in table.cells)
    mosaic = np.full((rows * (table.height + 1), columns * (table.width + 1)), np.nan)
    for plane, (r, c) in zip(planes, table.cells):
        top, left = r * (table.height + 1), c * (table.width + 1)
        mosaic[top:top + table.height, left:left + table.width] = plane
    return mosaic


def write_png(path, before, after, title):
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    low = np.nanmin([np.nanmin(before), np.nanmin(after)])
    high = np.nanmax([np.nanmax(before), np.nanmax(after)])
    figure, axes = plt.subplots(1, 2, figsize=(10, 4.2), constrained_layout=True)
    for axis, mosaic, name in zip(axes, (before, after), ("as in the blob", "corrected with module memory")):
        image = axis.imshow(mosaic, cmap="inferno", vmin=low, vmax=high, interpolation="nearest")
        axis.set_title(name)
        axis.set_xticks([])
        axis.set_yticks([])
    figure.colorbar(image, ax=axes, shrink=0.8, label="gain")
    figure.suptitle(title)
    figure.savefig(path, dpi=100)
    plt.close(figure)


def write_pgm(path, before, after):
    low = np.nanmin([np.nanmin(before), np.nanmin(after)])
    high = np.nanmax([np.nanmax(before), np.nanmax(after)])
    gap = np.full((before.shape[0], 4), np.nan)
    picture = np.hstack([before, gap, after])
    scaled = (picture - low) / (high - low if high > low else 1.0)
    pixels = np.where(np.isnan(scaled), 0, np.round(scaled * 254 + 1)).astype(np.uint8)
    pixels = pixels.repeat(8, axis=0).repeat(8, axis=1)  # a cell of 17 x 13 samples is too small to see
    with open(path, "wb") as out:
        out.write(b"P5\n%d %d\n255\n" % (pixels.shape[1], pixels.shape[0]))
        out.write(pixels.tobytes())


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("output", nargs="?", default=".", help="folder for the pictures (default: here)")
    parser.add_argument("--blob", help="characterization blob (default: the bundled sample)")
    parser.add_argument("--nvm", help="module memory (default: the bundled sample's)")
    parser.add_argument("--pgm", action="store_true", help="write PGM even when matplotlib is installed")
    args = parser.parse_args(argv)

    blob, nvm = read_inputs(args)
    plain = calvane.parse(blob)
    corrected = calvane.parse(blob, nvm)
    try:
        if args.pgm:
            raise ImportError
        import matplotlib  # noqa: F401

        extension = "png"
    except ImportError:
        extension = "pgm"

    output = pathlib.Path(args.output)
    output.mkdir(parents=True, exist_ok=True)
    for index, (before, after) in enumerate(zip(plain.lens_shading, corrected.lens_shading)):
        path = output / f"lens_shading_{index}_{before.id}.{extension}"
        if extension == "png":
            title = f"lens-shading table {index} (id {before.id}), {before.width}x{before.height} per cell"
            write_png(path, cell_mosaic(before), cell_mosaic(after), title)
        else:
            write_pgm(path, cell_mosaic(before), cell_mosaic(after))
        print(path)
    return 0


if __name__ == "__main__":
    sys.exit(main())
