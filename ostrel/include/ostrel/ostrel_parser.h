/* Loads a graph descriptor or graph settings document (plain XML, gzip or
 * in memory) into a new config tree, streaming through expat. */
#ifndef OSTREL_PARSER_H
#define OSTREL_PARSER_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <ostrel/graph_config.h>

/* expat's parser handle, declared exactly as expat does so that this header
 * does not need expat's. */
struct XML_ParserStruct;
typedef struct XML_ParserStruct* XML_Parser;

namespace Ostrel {

/* Why a load answered null. A host that shows the cause to a person, or
 * tells a bad file from a missing one, reads it here instead of from the
 * log. */
enum class LoadFailureKind {
    None,
    NoFile,
    NotRegular,
    Unreadable,
    Empty,
    UnsupportedType,
    MalformedXml,
    CorruptGzip,
    InflatedSizeLimit,
    NestingLimit,
    Allocation,
    EmptyDocument
};

struct LoadFailure {
    LoadFailureKind kind = LoadFailureKind::None;
    std::string reason;  /* expat's or zlib's own text where they gave one, else ours */
    uint64_t line = 0;   /* 1-based; 0 when not known */
    uint64_t column = 0; /* 1-based; meaningful only when line != 0 */
};

/* An integer attribute whose text names a number that 32 bits cannot
 * hold. The load keeps it as it keeps every integer, cut to 32 bits (a
 * 20-digit `key` becomes -1); this says what the file had. Names and text
 * are as written in the file, each kept to its first TEXT_KEPT bytes. */
struct CutInteger {
    static constexpr size_t TEXT_KEPT = 64;
    std::string element;     /* the element's name */
    std::string attribute;   /* the attribute's name */
    std::string text;        /* the value */
    uint64_t textLength = 0; /* the value's whole length in the file */
    int32_t stored = 0;      /* what the tree holds */
    uint64_t line = 0;       /* of the start tag, 1-based; 0 when not known */
    uint64_t column = 0;     /* 1-based; meaningful only when line != 0 */
};

/* The cut integers of one load: the first KEPT in document order, and how
 * many more there were, so that a hostile file cannot make the list grow
 * with it. */
struct CutIntegers {
    static constexpr size_t KEPT = 64;
    std::vector<CutInteger> kept;
    uint64_t notKept = 0;
};

/* A short lower-case name: "no file", "malformed XML", ... */
OSTREL_EXPORT const char* loadFailureKindName(LoadFailureKind kind);

class OSTREL_EXPORT OstrelParser {
public:
    OstrelParser();
    ~OstrelParser();
    OstrelParser(OstrelParser const&) = delete;
    OstrelParser& operator=(OstrelParser const&) = delete;

    /* `*out` becomes the root of the new tree (owned by the caller), or null
     * when the file could not be loaded; the messages name the cause. */
    void parseOstrelXmlFile(const char* fileName, IGraphConfig** out);
    void parseOstrelXmlData(char* data, size_t length, IGraphConfig** out);

    /* A small gzip file can inflate to gigabytes of elements. A compressed
     * document (a .gz file that zlib inflates) is refused once more than
     * `bytes` come out of it: the load answers null and logs "Inflated
     * document passes the limit of N bytes". Plain files and memory blocks,
     * whose size the host sees beforehand, are not limited. Applies to the
     * loads that follow; DEFAULT_INFLATED_SIZE_LIMIT until set. */
    static constexpr uint64_t DEFAULT_INFLATED_SIZE_LIMIT = uint64_t(1) << 30;
    void setInflatedSizeLimit(uint64_t bytes);
    uint64_t getInflatedSizeLimit() const;

    /* Why the last load of this parser failed; kind None after a load that succeeded. */
    const LoadFailure& getLastFailure() const;

    /* The integer attributes of the last load of this parser whose text did
     * not fit 32 bits, also when that load failed; none when it had none. */
    const CutIntegers& getLastCutIntegers() const;

private:
    void reset();
    /* Keeps the first failure of a load; what follows it is its echo. */
    void noteFailure(LoadFailureKind kind, std::string reason, uint64_t line = 0, uint64_t column = 0);
    void takeResult(IGraphConfig** out);
    void parseXML(XML_Parser& parser, const char* fileName, void* buffer);
    void parseGz(XML_Parser& parser, const char* fileName, void* buffer);
    static void startElement(void* userData, const char* name, const char** atts);
    static void endElement(void* userData, const char* name);

    int32_t mFileKind;
    std::string mVersion;
    GraphConfigNode* mCurrent;
    /* Open elements inside a failed element; while non-zero nothing is
     * built, so their end tags cannot shift the nesting. */
    int mSkipDepth;
    /* A failed element or XML error: the load answers null. */
    bool mFailed;
    /* expat's parser during a load, so that a failed element can stop it. */
    XML_Parser mExpat;
    uint64_t mInflatedLimit;
    LoadFailure mLastFailure;
    CutIntegers mLastCutIntegers;
};

} // namespace Ostrel

#endif /* OSTREL_PARSER_H */
