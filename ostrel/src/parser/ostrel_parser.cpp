/* Graph documents to config trees. Elements become nodes while expat
 * reports them, so no document is ever held besides one read chunk.
 *
 * A load that hits an XML error or an element that cannot be built answers
 * null and frees what it built: a host must never get a tree with pieces
 * silently missing. Such a load has failed for good, so expat is stopped
 * there rather than left to read the rest of a possibly hostile document;
 * the few callbacks expat still makes after the stop (the end of an empty
 * element) are counted off in mSkipDepth and build nothing. */
#include <ostrel/ostrel_parser.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <new>
#include <string_view>
#include <unordered_map>

#include <expat.h>
#include <zlib.h>

#include <ostrel/vo_cipr.h>

#include "common/entry.h"
#include "parser/chunk_reading.h"
#include "parser/parser_log.h"
#include "tree/item_pool.h"
#include "tree/key_interning.h"
#include "tree/value_append.h"

namespace Ostrel {

namespace {

/* Nodes are freed, copied and dumped recursively; deeper documents could
 * exhaust the stack, and no real graph comes anywhere near this. */
constexpr int kMaxDepth = 256;

/* The value the file kind holds while no top element has been seen. */
constexpr int32_t kNoFileKind = 1;

/* Owns expat's parser for the span of one load. */
struct ExpatDeleter {
    void operator()(XML_ParserStruct* parser) const { XML_ParserFree(parser); }
};
typedef std::unique_ptr<XML_ParserStruct, ExpatDeleter> ExpatPointer;

/* Lets the element handlers stop expat, for the span of one load. */
class ExpatBinding {
public:
    ExpatBinding(XML_Parser& slot, XML_Parser parser) : mSlot(slot) { mSlot = parser; }
    ~ExpatBinding() { mSlot = nullptr; }
    ExpatBinding(ExpatBinding const&) = delete;
    ExpatBinding& operator=(ExpatBinding const&) = delete;

private:
    XML_Parser& mSlot;
};

/* Owns a file opened by the runtime's wrappers, or by zlib. */
struct PlainFileCloser {
    void operator()(void* file) const { vo_cipr_fclose(file); }
};
struct GzipFileCloser {
    void operator()(gzFile_s* file) const { gzclose(file); }
};

std::string lowerCase(const char* text)
{
    std::string lowered(text != nullptr ? text : "");
    for (char& c : lowered)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lowered;
}

/* The keys of the element and attribute names met in one load. A document
 * repeats a few dozen names thousands of times; each is lower-cased and
 * looked up in the key map once. A text's key stays what it is while a load
 * runs (texts are only added), so a key once found stays right. Not kept:
 * an attribute name without a key (an element of that name may give it one
 * later), and an element name whose key is not its entry's number (a text
 * stored under 0 is answered the map's size, which grows). */
class NameKeys {
public:
    /* The key of an element name, interned when new; `lowered` is set to
     * the name in lower case, valid until the next element name. */
    uint32 element(const char* name, std::string const*& lowered)
    {
        std::string_view const raw(name);
        auto const found = mElements.find(raw);
        if (found != mElements.end()) {
            lowered = &found->second.lowered;
            return found->second.key;
        }
        mLowered = lowerCase(name);
        lowered = &mLowered;
        uint32 const key = tree::internKey(mLowered);
        if (key != 0 && ItemUID::str2key(mLowered) == key)
            mElements.emplace(keep(raw), Named{key, mLowered});
        return key;
    }

    /* The key of an attribute name; 0 when the map has none. */
    uint32 attribute(const char* name)
    {
        std::string_view const raw(name);
        auto const found = mAttributes.find(raw);
        if (found != mAttributes.end())
            return found->second;
        uint32 const key = ItemUID::str2key(lowerCase(name));
        if (key != 0)
            mAttributes.emplace(keep(raw), key);
        return key;
    }

private:
    struct Named {
        uint32 key;
        std::string lowered;
    };

    /* A copy of expat's text that lives as long as the tables. */
    std::string_view keep(std::string_view raw)
    {
        mTexts.emplace_back(raw);
        return mTexts.back();
    }

    std::deque<std::string> mTexts;
    std::unordered_map<std::string_view, Named> mElements;
    std::unordered_map<std::string_view, uint32> mAttributes;
    std::string mLowered;
};

/* What expat's handlers reach during one load. */
struct LoadState {
    explicit LoadState(OstrelParser& loading) : parser(loading) {}
    OstrelParser& parser;
    NameKeys names;
};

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

/* Where expat stands, as an editor counts: lines and columns from 1. */
void notePosition(XML_Parser parser, LoadFailure& failure)
{
    if (!parser)
        return;
    failure.line = XML_GetCurrentLineNumber(parser);
    failure.column = failure.line != 0 ? XML_GetCurrentColumnNumber(parser) + 1 : 0;
}

/* The chunk is raw file data without a terminating zero, so the message
 * shows at most its own bytes, and no more than a message can carry. */
void logParseError(const char* function, int line, const char* chunk, size_t length, XML_Parser parser,
                   LoadFailure& failure)
{
    int const shown = static_cast<int>(std::min<size_t>(length, VO_LOG_COMMON_MAX_MESSAGE));
    PARSER_ERROR("@%s, line:%d, XML_Parse error %.*s", function, line, shown, chunk != nullptr ? chunk : "");
    XML_Error const code = XML_GetErrorCode(parser);
    const char* const reason = XML_ErrorString(code);
    PARSER_LOG(VO_LOG_COMMON_DEBUG, "%s at line %lu, column %lu", reason != nullptr ? reason : "unknown error",
               static_cast<unsigned long>(XML_GetCurrentLineNumber(parser)),
               static_cast<unsigned long>(XML_GetCurrentColumnNumber(parser)));
    failure.kind = code == XML_ERROR_NO_MEMORY ? LoadFailureKind::Allocation : LoadFailureKind::MalformedXml;
    failure.reason = reason != nullptr ? reason : "unknown error";
    notePosition(parser, failure);
}

/* A file that could not be opened: what errno says of it. */
LoadFailure openFailure(int error)
{
    LoadFailure failure;
    switch (error) {
    case ENOENT:
    case ENOTDIR: failure.kind = LoadFailureKind::NoFile; break;
    case EISDIR: failure.kind = LoadFailureKind::NotRegular; break;
    case ENOMEM: failure.kind = LoadFailureKind::Allocation; break;
    default: failure.kind = LoadFailureKind::Unreadable; break;
    }
    failure.reason = std::strerror(error != 0 ? error : EIO);
    return failure;
}

/* Bytes handed to expat that it holds as an unfinished token. Outside its
 * callbacks expat's current position is just past the last complete one. */
uint64_t unfinishedBytes(XML_Parser parser, uint64_t fed)
{
    XML_Index const done = XML_GetCurrentByteIndex(parser);
    return done < 0 || static_cast<uint64_t>(done) > fed ? 0 : fed - static_cast<uint64_t>(done);
}

/* Hands one chunk to expat. False when the load is over: a syntax error
 * (logged here and kept in `failure`) or a stop from the element handlers
 * (logged and kept there). */
bool parseChunk(XML_Parser parser, const char* chunk, size_t length, bool final, const char* function, int line,
                LoadFailure& failure)
{
    if (XML_Parse(parser, chunk, static_cast<int>(length), final) != XML_STATUS_ERROR)
        return true;
    if (XML_GetErrorCode(parser) != XML_ERROR_ABORTED)
        logParseError(function, line, chunk, length, parser, failure);
    return false;
}

/* expat finds no element in a document without bytes; that is an empty
 * input, not a syntax error a person could go and fix. */
void noteIfEmpty(uint64_t total, LoadFailure& failure)
{
    if (total == 0 && failure.kind == LoadFailureKind::MalformedXml) {
        failure = LoadFailure();
        failure.kind = LoadFailureKind::Empty;
        failure.reason = "no bytes to parse";
    }
}

/* Feeds a whole file to expat in chunks; the last one, shorter than asked
 * for (empty when the file ends at a chunk boundary), is marked final.
 * False when the load failed, with the cause logged and kept in `failure`. */
bool feedChunks(XML_Parser parser, ChunkSource& source, ChunkBuffer& chunks, const char* function, int line,
                LoadFailure& failure)
{
    uint64_t fed = 0;
    for (;;) {
        long const count = source.read(chunks.data(), chunks.size());
        if (count < 0) {
            failure = source.failure();
            return false;
        }
        size_t const length = static_cast<size_t>(count);
        bool const final = length < chunks.size();
        if (!parseChunk(parser, chunks.data(), length, final, function, line, failure)) {
            noteIfEmpty(fed + length, failure);
            return false;
        }
        if (final)
            return true;
        fed += length;
        if (!chunks.fit(unfinishedBytes(parser, fed), failure))
            return false;
    }
}

/* An integer attribute's text as a number: strtol's reading in base 10,
 * cut to 32 bits through unsigned arithmetic (well defined), so that text
 * without digits is 0. Nearly every value in a graph is a few plain digits,
 * and up to nine of them cannot overflow either way: those are summed here
 * without strtol's locale and sign handling; every other text goes through
 * strtol itself, and only there can `cut` become true: the number read did
 * not fit 32 bits (strtol's own range included). */
int attributeInteger(const char* text, bool& cut)
{
    uint32 sum = 0;
    int digits = 0;
    for (; digits < 10 && text[digits] >= '0' && text[digits] <= '9'; ++digits)
        sum = sum * 10 + static_cast<uint32>(text[digits] - '0');
    if (digits > 0 && digits < 10 && text[digits] == '\0')
        return static_cast<int>(sum);
    int const callerErrno = errno;
    errno = 0;
    long const number = std::strtol(text, nullptr, 10);
    cut = errno == ERANGE || number < INT32_MIN || number > INT32_MAX;
    errno = callerErrno;
    return static_cast<int>(static_cast<uint32>(number));
}

/* Keeps the integer attributes of one element that did not fit 32 bits,
 * bounded as CutIntegers says. Only a cut value reaches it, so a document
 * without one pays nothing here. A lack of memory while noting one counts
 * it among those not kept: the diagnosis must not fail the load. */
class CutNotes {
public:
    CutNotes(CutIntegers& cuts, XML_Parser expat, const char* element) : mCuts(cuts), mExpat(expat), mElement(element)
    {
    }

    void note(const char* attribute, const char* text, int stored)
    {
        if (mCuts.kept.size() >= CutIntegers::KEPT) {
            ++mCuts.notKept;
            return;
        }
        try {
            CutInteger cut;
            cut.element = std::string_view(mElement).substr(0, CutInteger::TEXT_KEPT);
            cut.attribute = std::string_view(attribute).substr(0, CutInteger::TEXT_KEPT);
            std::string_view const value(text);
            cut.text = value.substr(0, CutInteger::TEXT_KEPT);
            cut.textLength = value.size();
            cut.stored = stored;
            if (mExpat) {
                cut.line = XML_GetCurrentLineNumber(mExpat);
                cut.column = cut.line != 0 ? XML_GetCurrentColumnNumber(mExpat) + 1 : 0;
            }
            mCuts.kept.push_back(std::move(cut));
        } catch (std::bad_alloc const&) {
            ++mCuts.notKept;
        }
    }

private:
    CutIntegers& mCuts;
    XML_Parser mExpat;
    const char* mElement;
};

/* Adds one XML attribute to the element's node. In a graph descriptor a
 * `name` also renames the element: `key` becomes the key of the name.
 * False (with the message logged and `failure` set) when the element
 * cannot be built. */
bool addAttribute(GraphConfigNode& node, int32_t fileKind, std::string const& elementName, uint32& key,
                  uint32 attributeKey, const char* attributeName, const char* value, CutNotes& cuts,
                  LoadFailure& failure)
{
    const char* const raw = value != nullptr ? value : "";
    ostrel_status_t status;
    if (attributeKey == OSTREL_KEY_NAME) {
        std::string text(raw);
        if (fileKind == OSTREL_KEY_GRAPH_DESCRIPTOR) {
            /* A `type` listed before the name makes this fail: the element
             * would lose its kind. */
            ostrel_status_t const typed =
                elementName != "node" ? node.addValue(OSTREL_KEY_TYPE, elementName) : OSTREL_OK;
            if (typed != OSTREL_OK) {
                PARSER_ERROR("Error adding name attribute");
                /* The document is well-formed XML but not a graph document
                 * this parser can build: as near to malformed as it gets. */
                failure.kind =
                    typed == OSTREL_ERR_NO_MEMORY ? LoadFailureKind::Allocation : LoadFailureKind::MalformedXml;
                failure.reason = typed == OSTREL_ERR_NO_MEMORY ? "Error adding name attribute"
                                                               : "descriptor element gives `type` before `name`";
                return false;
            }
            key = tree::internKey(text);
        }
        status = tree::addText(node, OSTREL_KEY_NAME, std::move(text));
    } else if (ItemUID::isInteger(attributeKey)) {
        /* No error check by design: text without digits is 0. A number
         * that does not fit is noted once the tree holds its cut value. */
        bool cut = false;
        int const number = attributeInteger(raw, cut);
        status = node.addValue(attributeKey, number);
        if (cut && status == OSTREL_OK)
            cuts.note(attributeName, raw, number);
    } else if (attributeKey == OSTREL_KEY_ATTRIBUTE) {
        status = node.addValue(attributeKey, static_cast<int>(tree::internKey(raw)));
    } else {
        status = tree::addText(node, attributeKey, std::string(raw));
    }
    if (status != OSTREL_OK && status != OSTREL_ERR_EXISTS) {
        PARSER_ERROR("Error while adding attribute");
        /* Only a lack of memory refuses a fresh attribute of a new node. */
        failure.kind = LoadFailureKind::Allocation;
        failure.reason = "Error while adding attribute";
        return false;
    }
    return true;
}

/* Builds the node of an element with all its attributes in document order;
 * null (with `failure` set) when one of them fails. `key` is where the node
 * goes. */
std::unique_ptr<GraphConfigNode> buildElement(NameKeys& names, int32_t fileKind, std::string const& elementName,
                                              uint32& key, const char** atts, CutNotes& cuts, LoadFailure& failure)
{
    std::unique_ptr<GraphConfigNode> node(new (std::nothrow) GraphConfigNode());
    if (!node) {
        PARSER_ERROR("Error while adding attribute");
        failure.kind = LoadFailureKind::Allocation;
        failure.reason = "Error while adding attribute";
        return nullptr;
    }
    for (const char** pair = atts; pair != nullptr && pair[0] != nullptr; pair += 2)
        if (!addAttribute(*node, fileKind, elementName, key, names.attribute(pair[0]), pair[0], pair[1], cuts, failure))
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
        PARSER_LOG(VO_LOG_COMMON_WARNING, "No version information found.");
    }
    return root;
}

} // namespace

const char* loadFailureKindName(LoadFailureKind kind)
{
    switch (kind) {
    case LoadFailureKind::None: return "none";
    case LoadFailureKind::NoFile: return "no file";
    case LoadFailureKind::NotRegular: return "not a regular file";
    case LoadFailureKind::Unreadable: return "unreadable";
    case LoadFailureKind::Empty: return "empty";
    case LoadFailureKind::UnsupportedType: return "unsupported type";
    case LoadFailureKind::MalformedXml: return "malformed XML";
    case LoadFailureKind::CorruptGzip: return "corrupt gzip";
    case LoadFailureKind::InflatedSizeLimit: return "inflated-size limit";
    case LoadFailureKind::NestingLimit: return "nesting limit";
    case LoadFailureKind::Allocation: return "allocation";
    case LoadFailureKind::EmptyDocument: return "empty document";
    }
    return "unknown";
}

OstrelParser::OstrelParser()
    : mFileKind(kNoFileKind), mCurrent(nullptr), mSkipDepth(0), mFailed(false), mExpat(nullptr),
      mInflatedLimit(DEFAULT_INFLATED_SIZE_LIMIT)
{
}

OstrelParser::~OstrelParser()
{
    if (mCurrent)
        delete mCurrent->getRootNode();
}

void OstrelParser::setInflatedSizeLimit(uint64_t bytes) { mInflatedLimit = bytes; }

uint64_t OstrelParser::getInflatedSizeLimit() const { return mInflatedLimit; }

const LoadFailure& OstrelParser::getLastFailure() const { return mLastFailure; }

const CutIntegers& OstrelParser::getLastCutIntegers() const { return mLastCutIntegers; }

void OstrelParser::noteFailure(LoadFailureKind kind, std::string reason, uint64_t line, uint64_t column)
{
    if (kind == LoadFailureKind::None || mLastFailure.kind != LoadFailureKind::None)
        return;
    mLastFailure.kind = kind;
    mLastFailure.reason = std::move(reason);
    mLastFailure.line = line;
    mLastFailure.column = line != 0 ? column : 0;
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
    mLastFailure = LoadFailure();
    mLastCutIntegers = CutIntegers();
}

/* Hands the tree over, or null (freeing what was built) when the load failed
 * or the document ended inside an element. */
void OstrelParser::takeResult(IGraphConfig** out)
{
    GraphConfigNode* root = mCurrent ? mCurrent->getRootNode() : nullptr;
    bool const noted = mLastFailure.kind != LoadFailureKind::None;
    if (root && (mFailed || noted || mSkipDepth != 0 || mCurrent != root)) {
        /* expat reports a document that ends inside an element before this,
         * so only a failure without a word of its own lands here. */
        if (mCurrent != root)
            noteFailure(LoadFailureKind::MalformedXml, "the document ends inside an element");
        delete root;
        root = nullptr;
    }
    mCurrent = nullptr;
    mSkipDepth = 0;
    if (!root) {
        PARSER_ERROR("Parser returned NULL!");
        noteFailure(LoadFailureKind::EmptyDocument, "nothing below the top element");
    }
    *out = root;
}

void OstrelParser::parseOstrelXmlFile(const char* fileName, IGraphConfig** out)
{
    if (!out || !fileName) {
        PARSER_ERROR("NULL pointer given!");
        reset();
        noteFailure(LoadFailureKind::NoFile, "NULL pointer given!");
        if (out)
            *out = nullptr;
        return;
    }
    *out = nullptr;
    try {
        /* The tree's operations called while loading pass lack of memory
         * on to the handler below instead of answering it themselves. */
        common::Entry const entryScope;
        reset();
        tree::ItemPoolScope const pool;
        const char* const dot = std::strrchr(fileName, '.');
        std::string const fileType(dot ? dot + 1 : fileName);

        ExpatPointer parser(XML_ParserCreate(nullptr));
        if (!parser) {
            PARSER_ERROR("@%s, line:%d, parser is NULL", kFileCaller, 296);
            noteFailure(LoadFailureKind::Allocation, "expat could not create a parser");
            return;
        }
        LoadState state(*this);
        XML_SetUserData(parser.get(), &state);
        XML_SetElementHandler(parser.get(), startElement, endElement);
        ExpatBinding const binding(mExpat, parser.get());

        TrackedPointer buffer(vo_cipr_malloc(kChunkSize, kFileCaller, kSourceName, 303));
        if (!buffer) {
            PARSER_ERROR("@%s, line:%d, pBuf is NULL", kFileCaller, 305);
            noteFailure(LoadFailureKind::Allocation, "no memory for the read buffer");
            return;
        }

        XML_Parser handle = parser.get();
        if (fileType == "xml")
            parseXML(handle, fileName, buffer.get());
        else if (fileType == "gz")
            parseGz(handle, fileName, buffer.get());
        else {
            PARSER_ERROR("file type (%s) not suppoted.", fileType.c_str());
            noteFailure(LoadFailureKind::UnsupportedType, "file type \"" + fileType + "\" is neither xml nor gz");
        }
        takeResult(out);
    } catch (...) {
        /* Only memory exhaustion can get here; nothing may escape to the host.
         * What the load noted of its cut integers stays readable. */
        CutIntegers cuts = std::move(mLastCutIntegers);
        reset();
        mLastCutIntegers = std::move(cuts);
        *out = nullptr;
        PARSER_ERROR("Parser returned NULL!");
        noteFailure(LoadFailureKind::Allocation, "out of memory");
    }
}

void OstrelParser::parseOstrelXmlData(char* data, size_t length, IGraphConfig** out)
{
    if (!out || !data) {
        PARSER_ERROR("NULL pointer given!");
        reset();
        noteFailure(LoadFailureKind::Empty, "NULL pointer given!");
        if (out)
            *out = nullptr;
        return;
    }
    *out = nullptr;
    try {
        common::Entry const entryScope;
        reset();
        tree::ItemPoolScope const pool;
        ExpatPointer parser(XML_ParserCreate(nullptr));
        if (!parser) {
            PARSER_ERROR("@%s, line:%d, parser is NULL", "parseOstrelXmlData", 232);
            noteFailure(LoadFailureKind::Allocation, "expat could not create a parser");
            return;
        }
        LoadState state(*this);
        XML_SetUserData(parser.get(), &state);
        XML_SetElementHandler(parser.get(), startElement, endElement);
        ExpatBinding const binding(mExpat, parser.get());

        /* expat takes an int length: a larger document goes in slices, the
         * last one final; anything smaller is one final chunk. */
        size_t offset = 0;
        do {
            size_t const slice = std::min<size_t>(length - offset, INT_MAX);
            bool const final = offset + slice == length;
            LoadFailure failure;
            if (!parseChunk(parser.get(), data + offset, slice, final, "parseOstrelXmlData", 239, failure)) {
                noteIfEmpty(length, failure);
                noteFailure(failure.kind, std::move(failure.reason), failure.line, failure.column);
                mFailed = true;
                break;
            }
            offset += slice;
        } while (offset < length);
        takeResult(out);
    } catch (...) {
        CutIntegers cuts = std::move(mLastCutIntegers);
        reset();
        mLastCutIntegers = std::move(cuts);
        *out = nullptr;
        PARSER_ERROR("Parser returned NULL!");
        noteFailure(LoadFailureKind::Allocation, "out of memory");
    }
}

void OstrelParser::parseXML(XML_Parser& parser, const char* fileName, void* buffer)
{
    errno = 0;
    std::unique_ptr<void, PlainFileCloser> const file(vo_cipr_fopen(fileName, "r"));
    if (!file) {
        LoadFailure const failure = openFailure(errno);
        PARSER_ERROR("Failed to open XML %s", fileName);
        noteFailure(failure.kind, failure.reason);
        return;
    }
    PlainFileSource source(file.get());
    ChunkBuffer chunks(buffer);
    LoadFailure failure;
    if (!feedChunks(parser, source, chunks, "parseXML", 354, failure)) {
        noteFailure(failure.kind, std::move(failure.reason), failure.line, failure.column);
        mFailed = true;
    }
}

void OstrelParser::parseGz(XML_Parser& parser, const char* fileName, void* buffer)
{
    errno = 0;
    std::unique_ptr<gzFile_s, GzipFileCloser> const file(gzopen(fileName, "rb"));
    if (!file) {
        LoadFailure const failure = openFailure(errno);
        PARSER_ERROR("Failed to open GZ %s", fileName);
        noteFailure(failure.kind, failure.reason);
        return;
    }
    GzipFileSource source(file.get(), fileName, mInflatedLimit);
    ChunkBuffer chunks(buffer);
    LoadFailure failure;
    if (!feedChunks(parser, source, chunks, "parseGz", 390, failure)) {
        noteFailure(failure.kind, std::move(failure.reason), failure.line, failure.column);
        mFailed = true;
    }
}

void OstrelParser::startElement(void* userData, const char* name, const char** atts)
{
    LoadState* const state = static_cast<LoadState*>(userData);
    if (!state)
        return;
    OstrelParser* const self = &state->parser;
    if (self->mSkipDepth > 0) {
        ++self->mSkipDepth;
        return;
    }
    /* The load is lost: nothing more is built, and expat reads no further.
     * The position is the start tag's, which expat still holds here. */
    auto const fail = [self](LoadFailure failure) {
        notePosition(self->mExpat, failure);
        self->noteFailure(failure.kind, std::move(failure.reason), failure.line, failure.column);
        self->mFailed = true;
        self->mSkipDepth = 1;
        if (self->mExpat)
            XML_StopParser(self->mExpat, XML_FALSE);
    };
    try {
        std::string const* lowered = nullptr;
        uint32 key = state->names.element(name, lowered);
        std::string const& elementName = *lowered;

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
            LoadFailure failure;
            failure.kind = LoadFailureKind::NestingLimit;
            failure.reason = "Elements nested deeper than " + std::to_string(kMaxDepth) + " levels";
            fail(std::move(failure));
            return;
        }

        LoadFailure failure;
        CutNotes cuts(self->mLastCutIntegers, self->mExpat, name);
        std::unique_ptr<GraphConfigNode> node =
            buildElement(state->names, self->mFileKind, elementName, key, atts, cuts, failure);
        if (!node) {
            fail(std::move(failure));
            return;
        }

        if (!self->mCurrent) {
            std::unique_ptr<GraphConfigNode> root = buildRoot(self->mFileKind, self->mVersion);
            if (!root) {
                failure.kind = LoadFailureKind::Allocation;
                failure.reason = "Error adding version attribute";
                fail(std::move(failure));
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
            failure.kind = LoadFailureKind::Allocation;
            failure.reason = "the element could not be inserted";
            fail(std::move(failure));
        }
    } catch (...) {
        /* Out of memory: the element is lost, so the whole load is. */
        LoadFailure failure;
        failure.kind = LoadFailureKind::Allocation;
        failure.reason = "out of memory";
        fail(std::move(failure));
    }
}

void OstrelParser::endElement(void* userData, const char* /*name*/)
{
    LoadState* const state = static_cast<LoadState*>(userData);
    if (!state)
        return;
    OstrelParser* const self = &state->parser;
    if (self->mSkipDepth > 0) {
        --self->mSkipDepth;
        return;
    }
    if (self->mCurrent && self->mCurrent->getAncestor())
        self->mCurrent = static_cast<GraphConfigNode*>(self->mCurrent->getAncestor());
}

} // namespace Ostrel
