#pragma once

// Names the application for the toolkit: organisation, application name and
// the version of this build. The settings (QSettings) and the data folders
// (QStandardPaths) are found by these names, so the program and its tests call
// this right after creating the application object, before anything reads them.
void set_application_identity();
