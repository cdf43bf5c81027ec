// The engine root: fills the global lookup tables at plug-in start and keeps the initialised flag.
#pragma once

class CTvx_Tarvex {
public:
    CTvx_Tarvex() = default;
    CTvx_Tarvex(const CTvx_Tarvex&) = delete;
    CTvx_Tarvex& operator=(const CTvx_Tarvex&) = delete;

    // Builds the lookup tables and sets the flag; always true. Calling it again rebuilds the same
    // tables.
    virtual bool Initialize();
    // Clears the flag; the tables keep their contents, so rendering after it still works.
    virtual bool UnInitialize();
    virtual ~CTvx_Tarvex() = default;

    bool IsInitialized() const { return initialized_; }

    // Fills ACosInv and ACosByteMaskedLong; running it again writes the same values.
    static void GenerateTables();

private:
    bool initialized_ = false;
};
