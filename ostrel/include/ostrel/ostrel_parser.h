/* Loads a graph descriptor or graph settings document (plain XML, gzip or
 * in memory) into a new config tree, streaming through expat. */
#ifndef OSTREL_PARSER_H
#define OSTREL_PARSER_H

#include <cstddef>
#include <string>

#include <ostrel/graph_config.h>

/* expat's parser handle, declared exactly as expat does so that this header
 * does not need expat's. */
struct XML_ParserStruct;
typedef struct XML_ParserStruct* XML_Parser;

namespace Ostrel {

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

private:
    void reset();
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
};

} // namespace Ostrel

#endif /* OSTREL_PARSER_H */
