"""Loads and builds run without the GIL; two threads opening two cameras'
files at once get what one thread alone gets."""

import threading

import ostrel


def test_two_threads_load_and_build_at_once(sample_dir):
    pairs = [
        (sample_dir / "graph_descriptor.xml", sample_dir / "graph_settings.xml", 3),
        (sample_dir / "graph_descriptor_zelu5.xml", sample_dir / "graph_settings_zelu5.xml", None),
    ]

    def work(descriptor, settings, key):
        graphs = ostrel.Graphs(descriptor=descriptor, settings=settings)
        if key is None:
            key = graphs.query({"key": 0}) or [graphs.settings.root.find_all("settings")[0]["key"]]
            key = key[0]
        graph = graphs.build({"key": key})
        return graphs.settings.dump(), graph.dump(), graph.kernels()

    expected = [work(*pair) for pair in pairs]
    results = [[None] * 10 for _ in pairs]
    errors = []

    def run(index):
        try:
            for round_ in range(10):
                results[index][round_] = work(*pairs[index])
        except Exception as error:  # reported below, with the thread's index
            errors.append((index, error))

    threads = [threading.Thread(target=run, args=(i,)) for i in range(len(pairs))]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert errors == []
    for index, rounds in enumerate(results):
        assert all(r == expected[index] for r in rounds)
