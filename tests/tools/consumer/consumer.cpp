/* A program outside the project that uses the installed libostrel: it loads
 * a graph file, walks the tree with the library's iterator and prints what
 * it found, so the install test can compare it with the file. */
#include <cstdio>
#include <memory>
#include <string>

#include <ostrel/ostrel.h>

namespace {

/* Nodes below `node`, counted with NodeIterator. */
unsigned countNodes(Ostrel::IGraphConfig* node)
{
    unsigned count = 0;
    Ostrel::NodeIterator children(node);
    while (Ostrel::IGraphConfig* child = children.iterateDescendants())
        count += 1 + countNodes(child);
    return count;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: consumer GRAPH_FILE\n");
        return 2;
    }
    Ostrel::IGraphConfig* loaded = nullptr;
    Ostrel::OstrelParser parser;
    parser.parseOstrelXmlFile(argv[1], &loaded);
    std::unique_ptr<Ostrel::IGraphConfig> root(loaded);
    if (!root) {
        std::fprintf(stderr, "consumer: cannot load %s\n", argv[1]);
        return 1;
    }
    std::string version;
    if (root->getValue(OSTREL_KEY_VERSION, version) != OSTREL_OK)
        version = "(none)";
    unsigned const nodes = countNodes(root.get());
    std::printf("version: %s\nnodes: %u\n", version.c_str(), nodes);
    return nodes > 0 ? 0 : 1;
}
