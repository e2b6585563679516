/* --json: every command prints one JSON document on stdout, built with
 * nlohmann::ordered_json so that keys keep the order the README documents.
 * Integers are JSON numbers; texts are strings (bytes that are not UTF-8
 * become U+FFFD). */
#ifndef OSTREL_TOOL_JSON_OUTPUT_H
#define OSTREL_TOOL_JSON_OUTPUT_H

#include <string>

#include <nlohmann/json.hpp>

#include <ostrel/graph_config.h>

#include "cli.h"

namespace ostrel_tool {

using Json = nlohmann::ordered_json;

/* Prints `document` indented by two spaces, then a line end. */
void printJson(Json const& document);

/* A text as a JSON string literal, quotes included. */
std::string jsonString(std::string const& text);

/* The value of an attribute: a number or a string; null for anything else. */
Json attributeJson(Ostrel::GraphConfigItem& item);

/* {"level": "error", "tag": "...", "text": "..."} */
Json messageJson(LibraryMessages::Message const& message);

/* Prints the items below `root` as a JSON array, one item per line:
 * {"key": "width", "value": 1920} for an attribute, {"key": "port",
 * "items": [...]} for a node. Streamed with its own stack, so a document of
 * any size or depth prints. `indent` is the column of the array's items. */
void printTreeJson(Ostrel::GraphConfigNode const& root, size_t indent);

} // namespace ostrel_tool

#endif
