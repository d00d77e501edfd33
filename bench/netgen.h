#pragma once
// Generated meshed networks for the benchmarks: 110 kV substations on a grid
// of 110 kV lines, each with a 110/35/10 kV and a 110/10 kV transformer, a
// 35 kV ring to two 35/10 kV substations and 10 kV feeders, some closed into
// loops; 220 kV supply points as slack nodes and a few local generators.
// The same size and seed always give the same network.

#include "tablestore.h"

#include <QString>

struct GeneratedNetwork {
    ShablonTable nodes;    // attrUzl columns
    ShablonTable branches; // attrVtv columns
    int substations = 0;
    int supplies = 0;
    int generators = 0;
};

// At least 50 nodes; exactly that many are generated.
GeneratedNetwork generateNetwork(int nodes, quint32 seed = 1);

// Writes a working directory the steady-state calculation can run in:
// "uzl.xml", "vtv.xml", settings at 20 degrees C without load correction,
// one district, the corona split and the result folders. False when a file
// could not be written.
bool writeWorkDir(const QString& dir, const GeneratedNetwork& net);
