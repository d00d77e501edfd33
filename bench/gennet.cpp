// Writes a generated meshed network into a working directory:
//   velmor-gennet WORKDIR NODES [SEED]

#include "netgen.h"

#include <QCoreApplication>
#include <QDir>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    bool ok = argc == 3 || argc == 4;
    // The number is read only when the argument count is right. toInt() then overwrites ok, so a
    // wrong count and a NODES that is no number end in the same usage message.
    const int nodes = ok ? QString(argv[2]).toInt(&ok) : 0;
    bool seedOk = true;
    // An omitted seed is 1 and leaves seedOk true; a given one must parse as an unsigned number,
    // so "-1" is refused.
    const quint32 seed = argc == 4 ? QString(argv[3]).toUInt(&seedOk) : 1;
    if (!ok || !seedOk || nodes < 50) {
        std::fprintf(stderr, "usage: velmor-gennet WORKDIR NODES [SEED]   (NODES at least 50)\n");
        return 64;
    }
    if (!QDir().mkpath(argv[1])) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    const GeneratedNetwork net = generateNetwork(nodes, seed);
    if (!writeWorkDir(argv[1], net)) {
        std::fprintf(stderr, "cannot write the network into %s\n", argv[1]);
        return 1;
    }
    std::printf("%d nodes, %d branches, %d substations, %d supply points, %d generators\n",
                int(net.nodes.size()), int(net.branches.size()), net.substations, net.supplies, net.generators);
    return 0;
}
