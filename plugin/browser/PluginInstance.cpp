// The host-independent plug-in instance.
#include "plugin/browser/PluginInstance.h"

#include "plugin/player/Browser.h"

// Holds the texts an instance is made with, the three uncopied ones having to outlive it, and
// passes the version-1 switch on to its player.
TvxPPluginInstance::TvxPPluginInstance(const char* temppath, const char* javapath, const char* osname,
                                       const char* browsername, const char* shortversion)
    : os_name_(osname),
      browser_name_(browsername),
      short_version_(shortversion),
      temp_path_(tvx::copy_text(temppath)),
      java_path_(tvx::copy_text(javapath)) {}

// With no player yet, the request is dropped, not remembered for one built later.
void TvxPPluginInstance::EnableVersion1() {
    if (TvxPBrowser* player = GetBrowser()) player->EnableVersion1();
}
