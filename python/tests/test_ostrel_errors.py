"""Failures come out as exceptions carrying the library's status and the
messages of that call, and of no other thread's."""

import threading

import pytest

import ostrel


def test_missing_file(tmp_path):
    missing = tmp_path / "missing.xml"
    with pytest.raises(ostrel.LoadError) as caught:
        ostrel.load(missing)
    assert caught.value.status == ostrel.ERR_NO_ENTRY
    assert caught.value.kind == "no file" and caught.value.line is None
    assert isinstance(caught.value, ostrel.Error)
    assert any(str(missing) in m for m in caught.value.messages)


@pytest.mark.parametrize(
    "document, line, column",
    [
        (b'<graph_settings version="1.0">\n  <settings key="1">\n</graph_settings>\n', 3, 3),
        (b'<graph_settings version="1.0">\n<settings key="1"/>\n<bad attr=>\n', 3, 11),
    ],
)
def test_malformed_xml_names_line_and_column(document, line, column):
    with pytest.raises(ostrel.LoadError) as caught:
        ostrel.load(document)
    error = caught.value
    assert error.status == ostrel.ERR_DATA
    assert (error.line, error.column) == (line, column)
    assert error.kind == "malformed XML"
    assert error.messages


def test_searches_that_find_nothing(graphs):
    assert graphs.query({"key": 999}) == []
    with pytest.raises(ostrel.NotFound) as caught:
        graphs.build({"key": 999})
    assert caught.value.status == ostrel.ERR_NO_ENTRY
    with pytest.raises(ostrel.Error) as caught:
        graphs.query({"no_such_key_text": "1"})
    assert caught.value.status == ostrel.ERR_ARGUMENT
    with pytest.raises(TypeError):
        graphs.query({"key": 1.5})


def test_messages_belong_to_their_own_thread(tmp_path):
    # Two threads fail at once, each in its own way, many times over; every
    # exception must carry only what its own load logged.
    missing = str(tmp_path / "absent.xml")
    malformed = b"<graph_settings><settings></graph_settings>"
    failures = {"missing": [], "malformed": []}

    def fail(name, source):
        for _ in range(50):
            try:
                ostrel.load(source)
            except ostrel.LoadError as error:
                failures[name].append(error.messages)

    threads = [
        threading.Thread(target=fail, args=("missing", missing)),
        threading.Thread(target=fail, args=("malformed", malformed)),
    ]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert len(failures["missing"]) == len(failures["malformed"]) == 50
    for messages in failures["missing"]:
        assert any("absent.xml" in m for m in messages)
        assert not any("XML_Parse" in m or "parseOstrelXmlData" in m for m in messages)
    for messages in failures["malformed"]:
        assert not any("absent.xml" in m for m in messages)


def test_nothing_printed_unless_asked(capfd):
    with pytest.raises(ostrel.LoadError):
        ostrel.load(b"<broken")
    assert capfd.readouterr().err == ""
    ostrel.set_log_level("error")
    try:
        with pytest.raises(ostrel.LoadError):
            ostrel.load(b"<broken")
    finally:
        ostrel.set_log_level(None)
    assert "[error]" in capfd.readouterr().err
    with pytest.raises(ValueError):
        ostrel.set_log_level("loud")
