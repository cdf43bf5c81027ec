// The node group ("OBJ "): holds the top-level nodes of a world.
#pragma once

#include "fileformat/records/Container.h"

#include <optional>
#include <string>

class CTvx_NodeContainer : public CTvx_Container {
public:
    CTvx_NodeContainer();
    ~CTvx_NodeContainer() override;

    // The name; files older than "0200" nest the group's nodes in this record.
    bool Load(CTvx_HunkFile* file) override;
    bool Save(CTvx_HunkFile* file) override;

    // Null changes nothing and answers true.
    bool SetName(const char* name);
    const char* GetName() const { return name_ ? name_->c_str() : nullptr; }

private:
    std::optional<std::string> name_;
};

void* _TvxHiddenCTvx_NodeContainerFactory();
