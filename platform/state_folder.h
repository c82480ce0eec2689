// The user's private folders for state that must outlive a run: the journals of writes in place that a run
// began and may not have finished, and the records of what runs changed, kept to undo them.
//
// The folder is $XDG_STATE_HOME/zorvan/pending, or $HOME/.local/state/zorvan/pending when XDG_STATE_HOME is
// unset or not an absolute path. Both "zorvan" and "pending" must be folders of the current user, not links,
// closed to group and others; anything else there (a link, another user's folder) is never used, since
// whoever controls the folder could swap the journals that another run will write into files.
#pragma once

#include <string>

namespace platform {

// Returns the folder for pending-write journals; when create, missing folders on the way are made (mode
// 0700). Returns "" when there is no safe such folder (no home known, not ours, a link, open to others, or
// it cannot be made).
std::string PendingWritesFolder(bool create);

// Returns the folder of the undo records (beside the journals: "undo" instead of "pending"), under the same
// rules as PendingWritesFolder.
std::string UndoRecordsFolder(bool create);

}  // namespace platform
