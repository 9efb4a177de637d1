#pragma once
// What a start settles before anything opens the store: a backup or restore that an earlier run
// left unfinished (shell/datacopy.h), and a site that has held a store but finds none. Once a
// store has been opened its presence is recorded beside the settings file, so a store that has
// gone (moved, deleted, a data disk not connected) is not quietly replaced by an empty one: the
// start names what is missing and asks, No being the default. A site of an earlier version,
// which wrote no such record, counts as used when its change log holds rows or its backup folder
// holds a store. A new site builds its store as before. A start while another station has the
// data alone (a backup, a restore, maintenance) says so and ends.

#include "common/startup.h"

#include <QString>

namespace vm {

// The record that the site has held a store, in the program folder.
inline constexpr auto kStoreMarker = "vmerp.held";

// Finishes or undoes an unfinished copy (telling the clerk which), then asks before a used
// site's missing store is built anew. Refused ends the start.
DataCheck checkSiteData(const QString &programFolder, const QString &storeFile);

// Records that the site holds the store (once; nothing happens when the record is there).
void markStoreHeld(const QString &programFolder, const QString &storeFile);

} // namespace vm
