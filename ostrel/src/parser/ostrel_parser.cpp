/* Graph documents to config trees. Elements become nodes while expat
 * reports them, so no document is ever held besides one read chunk.
 *
 * A load that hits an XML error or an element that cannot be built answers
 * null and frees what it built: a host must never get a tree with pieces
 * silently missing. Expat goes on after a failed element (there is no
 * parser handle in the callbacks to stop it), so the failed element's
 * children and end tag are counted off in mSkipDepth and build nothing. */
#include <ostrel/ostrel_parser.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include <expat.h>
#include <zlib.h>

#include <ostrel/vo_cipr.h>
#include <ostrel/vo_log_common.h>

#include "common/entry.h"

#define PARSER_TAG "OSTREL_PARSER[XOS]"
#define PARSER_LOG(level, ...) vo_log_common_debug((level), PARSER_TAG, __VA_ARGS__)
#define PARSER_ERROR(...) PARSER_LOG(VO_LOG_ERROR, __VA_ARGS__)

namespace Ostrel {

namespace {

/* Files are read in chunks of this size into one buffer per load. */
constexpr int kChunkSize = 4096;

/* Nodes are freed, copied and dumped recursively; deeper documents could
 * exhaust the stack, and no real graph comes anywhere near this. */
constexpr int kMaxDepth = 256;

/* The value the file kind holds while no top element has been seen. */
constexpr int32_t kNoFileKind = 1;

const char kFileCaller[] = "parseOstrelXmlFile";
const char kSourceName[] = "vo_camera/ostrel/OstrelParser";

/* Owns expat's parser for the span of one load. */
struct ExpatDeleter {
    void operator()(XML_ParserStruct* parser) const { XML_ParserFree(parser); }
};
typedef std::unique_ptr<XML_ParserStruct, ExpatDeleter> ExpatPointer;

/* Owns the tracked read buffer for the span of one load. */
struct ChunkDeleter {
    void operator()(void* buffer) const { vo_cipr_free(buffer, kFileCaller); }
};
typedef std::unique_ptr<void, ChunkDeleter> ChunkPointer;

std::string lowerCase(const char* text)
{
    std::string lowered(text != nullptr ? text : "");
    for (char& c : lowered)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lowered;
}

/* The key of a text, interning it when the map does not know it yet. */
uint32 keyOrNew(std::string const& text)
{
    uint32 const key = ItemUID::str2key(text);
    return key != 0 ? key : ItemUID::generateKey(text);
}

bool isTopKey(uint32 key) { return key == OSTREL_KEY_GRAPH_DESCRIPTOR || key == OSTREL_KEY_GRAPH_SETTINGS; }

/* Number of nodes above `node`; counting stops at `limit`, so a check
 * costs at most `limit` steps whatever the document. */
int depthOf(IGraphConfig const* node, int limit)
{
    int depth = 0;
    for (IGraphConfig const* above = node ? node->getAncestor() : nullptr; above && depth < limit;
         above = above->getAncestor())
        ++depth;
    return depth;
}

/* The chunk is raw file data without a terminating zero, so the message
 * shows at most its own bytes, and no more than a message can carry. */
void logParseError(const char* function, int line, const char* chunk, size_t length, XML_Parser parser)
{
    int const shown = static_cast<int>(std::min<size_t>(length, VO_LOG_COMMON_MAX_MESSAGE));
    PARSER_ERROR("@%s, line:%d, XML_Parse error %.*s", function, line, shown, chunk != nullptr ? chunk : "");
    const char* const reason = XML_ErrorString(XML_GetErrorCode(parser));
    PARSER_LOG(VO_LOG_DEBUG, "%s at line %lu, column %lu", reason != nullptr ? reason : "unknown error",
               static_cast<unsigned long>(XML_GetCurrentLineNumber(parser)),
               static_cast<unsigned long>(XML_GetCurrentColumnNumber(parser)));
}

/* Adds one XML attribute to the element's node. In a graph descriptor a
 * `name` also renames the element: `key` becomes the key of the name.
 * False (with the message logged) when the element cannot be built. */
bool addAttribute(GraphConfigNode& node, int32_t fileKind, std::string const& elementName, uint32& key,
                  const char* rawName, const char* value)
{
    uint32 const attributeKey = ItemUID::str2key(lowerCase(rawName));
    std::string const text(value != nullptr ? value : "");
    ostrel_status_t status;
    if (attributeKey == OSTREL_KEY_NAME) {
        if (fileKind == OSTREL_KEY_GRAPH_DESCRIPTOR) {
            /* A `type` listed before the name makes this fail: the element
             * would lose its kind. */
            if (elementName != "node" && node.addValue(OSTREL_KEY_TYPE, elementName) != OSTREL_OK) {
                PARSER_ERROR("Error adding name attribute");
                return false;
            }
            key = keyOrNew(text);
        }
        status = node.addValue(OSTREL_KEY_NAME, text);
    } else if (ItemUID::isInteger(attributeKey)) {
        /* No error check by design: text without digits is 0, and the value
         * is cut to 32 bits through unsigned arithmetic (well defined). */
        long const number = std::strtol(text.c_str(), nullptr, 10);
        status = node.addValue(attributeKey, static_cast<int>(static_cast<uint32>(number)));
    } else if (attributeKey == OSTREL_KEY_ATTRIBUTE) {
        status = node.addValue(attributeKey, static_cast<int>(keyOrNew(text)));
    } else {
        status = node.addValue(attributeKey, text);
    }
    if (status != OSTREL_OK && status != OSTREL_ERR_EXISTS) {
        PARSER_ERROR("Error while adding attribute");
        return false;
    }
    return true;
}

/* Builds the node of an element with all its attributes in document order;
 * null when one of them fails. `key` is where the node goes. */
std::unique_ptr<GraphConfigNode> buildElement(int32_t fileKind, std::string const& elementName, uint32& key,
                                              const char** atts)
{
    std::unique_ptr<GraphConfigNode> node(new (std::nothrow) GraphConfigNode());
    if (!node) {
        PARSER_ERROR("Error while adding attribute");
        return nullptr;
    }
    for (const char** pair = atts; pair != nullptr && pair[0] != nullptr; pair += 2)
        if (!addAttribute(*node, fileKind, elementName, key, pair[0], pair[1]))
            return nullptr;
    return node;
}

/* The empty root that collects the document's elements. */
std::unique_ptr<GraphConfigNode> buildRoot(int32_t fileKind, std::string const& version)
{
    std::unique_ptr<GraphConfigNode> root(new (std::nothrow) GraphConfigNode());
    if (!root) {
        PARSER_ERROR("Error adding version attribute");
        return nullptr;
    }
    if (!version.empty()) {
        if (root->addValue(OSTREL_KEY_VERSION, version) != OSTREL_OK) {
            PARSER_ERROR("Error adding version attribute");
            return nullptr;
        }
    } else if (isTopKey(static_cast<uint32>(fileKind))) {
        PARSER_LOG(VO_LOG_WARNING, "No version information found.");
    }
    return root;
}

} // namespace

OstrelParser::OstrelParser() : mFileKind(kNoFileKind), mCurrent(nullptr), mSkipDepth(0), mFailed(false) {}

OstrelParser::~OstrelParser()
{
    if (mCurrent)
        delete mCurrent->getRootNode();
}

/* Forgets everything of an earlier load. */
void OstrelParser::reset()
{
    mFileKind = kNoFileKind;
    mVersion.clear();
    if (mCurrent)
        delete mCurrent->getRootNode();
    mCurrent = nullptr;
    mSkipDepth = 0;
    mFailed = false;
}

/* Hands the tree over, or null (freeing what was built) when the load failed
 * or the document ended inside an element. */
void OstrelParser::takeResult(IGraphConfig** out)
{
    GraphConfigNode* root = mCurrent ? mCurrent->getRootNode() : nullptr;
    if (root && (mFailed || mSkipDepth != 0 || mCurrent != root)) {
        delete root;
        root = nullptr;
    }
    mCurrent = nullptr;
    mSkipDepth = 0;
    if (!root)
        PARSER_ERROR("Parser returned NULL!");
    *out = root;
}

void OstrelParser::parseOstrelXmlFile(const char* fileName, IGraphConfig** out)
{
    if (!out) {
        PARSER_ERROR("NULL pointer given!");
        return;
    }
    *out = nullptr;
    if (!fileName) {
        PARSER_ERROR("NULL pointer given!");
        return;
    }
    try {
        /* The tree's operations called while loading pass lack of memory
         * on to the handler below instead of answering it themselves. */
        common::Entry const entryScope;
        reset();
        const char* const dot = std::strrchr(fileName, '.');
        std::string const fileType(dot ? dot + 1 : fileName);

        ExpatPointer parser(XML_ParserCreate(nullptr));
        if (!parser) {
            PARSER_ERROR("@%s, line:%d, parser is NULL", kFileCaller, 296);
            return;
        }
        XML_SetUserData(parser.get(), this);
        XML_SetElementHandler(parser.get(), startElement, endElement);

        ChunkPointer buffer(vo_cipr_malloc(kChunkSize, kFileCaller, kSourceName, 303));
        if (!buffer) {
            PARSER_ERROR("@%s, line:%d, pBuf is NULL", kFileCaller, 305);
            return;
        }

        XML_Parser handle = parser.get();
        if (fileType == "xml")
            parseXML(handle, fileName, buffer.get());
        else if (fileType == "gz")
            parseGz(handle, fileName, buffer.get());
        else
            PARSER_ERROR("file type (%s) not suppoted.", fileType.c_str());
        takeResult(out);
    } catch (...) {
        /* Only memory exhaustion can get here; nothing may escape to the host. */
        reset();
        *out = nullptr;
        PARSER_ERROR("Parser returned NULL!");
    }
}

void OstrelParser::parseOstrelXmlData(char* data, size_t length, IGraphConfig** out)
{
    if (!out) {
        PARSER_ERROR("NULL pointer given!");
        return;
    }
    *out = nullptr;
    if (!data) {
        PARSER_ERROR("NULL pointer given!");
        return;
    }
    try {
        common::Entry const entryScope;
        reset();
        ExpatPointer parser(XML_ParserCreate(nullptr));
        if (!parser) {
            PARSER_ERROR("@%s, line:%d, parser is NULL", "parseOstrelXmlData", 232);
            return;
        }
        XML_SetUserData(parser.get(), this);
        XML_SetElementHandler(parser.get(), startElement, endElement);

        /* expat takes an int length: a larger document goes in slices, the
         * last one final; anything smaller is one final chunk. */
        size_t offset = 0;
        do {
            size_t const slice = std::min<size_t>(length - offset, INT_MAX);
            bool const final = offset + slice == length;
            if (XML_Parse(parser.get(), data + offset, static_cast<int>(slice), final) == XML_STATUS_ERROR) {
                logParseError("parseOstrelXmlData", 239, data + offset, slice, parser.get());
                mFailed = true;
                break;
            }
            offset += slice;
        } while (offset < length);
        takeResult(out);
    } catch (...) {
        reset();
        *out = nullptr;
        PARSER_ERROR("Parser returned NULL!");
    }
}

void OstrelParser::parseXML(XML_Parser& parser, const char* fileName, void* buffer)
{
    void* const file = vo_cipr_fopen(fileName, "r");
    if (!file) {
        PARSER_ERROR("Failed to open XML %s", fileName);
        return;
    }
    char* const chunk = static_cast<char*>(buffer);
    for (;;) {
        size_t const count = vo_cipr_fread(chunk, 1, kChunkSize, file);
        if (count == 0) {
            if (vo_cipr_ferror(file)) {
                vo_cipr_clearerr(file);
                PARSER_ERROR("Error reading from file");
                mFailed = true;
            } else if (XML_Parse(parser, chunk, 0, 1) == XML_STATUS_ERROR) {
                /* The document ended exactly at a chunk boundary (or is empty). */
                logParseError("parseXML", 354, chunk, 0, parser);
                mFailed = true;
            }
            break;
        }
        bool const final = count < static_cast<size_t>(kChunkSize);
        if (XML_Parse(parser, chunk, static_cast<int>(count), final) == XML_STATUS_ERROR) {
            logParseError("parseXML", 354, chunk, count, parser);
            mFailed = true;
            break;
        }
        if (final)
            break;
    }
    vo_cipr_fclose(file);
}

void OstrelParser::parseGz(XML_Parser& parser, const char* fileName, void* buffer)
{
    gzFile const file = gzopen(fileName, "rb");
    if (!file) {
        PARSER_ERROR("Failed to open GZ %s", fileName);
        return;
    }
    char* const chunk = static_cast<char*>(buffer);
    for (;;) {
        int const count = gzread(file, chunk, kChunkSize);
        if (count < 0) {
            PARSER_ERROR("Error reading from file");
            mFailed = true;
            break;
        }
        /* An empty read still closes the document for expat: without it a
         * document cut at a chunk boundary would pass unnoticed. */
        bool const final = count < kChunkSize;
        if (XML_Parse(parser, chunk, count, final) == XML_STATUS_ERROR) {
            logParseError("parseGz", 390, chunk, static_cast<size_t>(count), parser);
            mFailed = true;
            break;
        }
        if (final)
            break;
    }
    gzclose(file);
}

void OstrelParser::startElement(void* userData, const char* name, const char** atts)
{
    OstrelParser* const self = static_cast<OstrelParser*>(userData);
    if (!self)
        return;
    if (self->mSkipDepth > 0) {
        ++self->mSkipDepth;
        return;
    }
    try {
        std::string const elementName = lowerCase(name);
        uint32 key = keyOrNew(elementName);

        /* A top element opens no node. Nested inside another node it would
         * make its end tag close that node, so there it is an ordinary
         * element. */
        if (isTopKey(key) && (!self->mCurrent || !self->mCurrent->getAncestor())) {
            self->mFileKind = static_cast<int32_t>(key);
            for (const char** pair = atts; pair != nullptr && pair[0] != nullptr; pair += 2)
                if (lowerCase(pair[0]) == "version")
                    self->mVersion = pair[1] != nullptr ? pair[1] : "";
            return;
        }

        int const depth = self->mCurrent ? depthOf(self->mCurrent, kMaxDepth) + 1 : 1;
        if (depth > kMaxDepth) {
            PARSER_ERROR("Elements nested deeper than %d levels", kMaxDepth);
            self->mFailed = true;
            self->mSkipDepth = 1;
            return;
        }

        std::unique_ptr<GraphConfigNode> node = buildElement(self->mFileKind, elementName, key, atts);
        if (!node) {
            self->mFailed = true;
            self->mSkipDepth = 1;
            return;
        }

        if (!self->mCurrent) {
            std::unique_ptr<GraphConfigNode> root = buildRoot(self->mFileKind, self->mVersion);
            if (!root) {
                self->mFailed = true;
                self->mSkipDepth = 1;
                return;
            }
            self->mCurrent = root.release();
        }
        /* The node is the tree's from here on, also when it cannot be
         * inserted (insertDescendant then frees it). */
        GraphConfigNode* const child = node.release();
        if (self->mCurrent->insertDescendant(child, key) == OSTREL_OK) {
            self->mCurrent = child;
        } else {
            self->mFailed = true;
            self->mSkipDepth = 1;
        }
    } catch (...) {
        /* Out of memory: the element is lost, so the whole load is. */
        self->mFailed = true;
        self->mSkipDepth = 1;
    }
}

void OstrelParser::endElement(void* userData, const char* /*name*/)
{
    OstrelParser* const self = static_cast<OstrelParser*>(userData);
    if (!self)
        return;
    if (self->mSkipDepth > 0) {
        --self->mSkipDepth;
        return;
    }
    if (self->mCurrent && self->mCurrent->getAncestor())
        self->mCurrent = static_cast<GraphConfigNode*>(self->mCurrent->getAncestor());
}

} // namespace Ostrel
