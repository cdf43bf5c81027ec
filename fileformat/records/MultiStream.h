// The interleaved stream container "MSTR": several records carried in packets inside one record,
// each object created as soon as its record header has arrived and fed its payload progressively.
#pragma once

#include "fileformat/records/Container.h"
#include "fileformat/Limits.h"

#include <cstdint>

class CTvx_MultiStream : public CTvx_Container {
public:
    CTvx_MultiStream();

    // Unpacks the packets: creates, links (1006) and streams the embedded objects, then loads
    // those that declined streaming. The embedded objects get no 1000. Answers true.
    bool Load(CTvx_HunkFile* file) override;

    // Writer settings; the viewer only stores them.
    void SetMaxStreams(int32_t max_streams) { max_streams_ = max_streams; }
    void SetContainers(CTvx_Container* containers) { containers_ = containers; }

    // True once the class's factory is registered; calling it keeps the registration linked in.
    static bool Registered();

private:
    int32_t max_streams_ = 0;
    CTvx_Container* containers_ = nullptr;
};
