#pragma once

/// Registers every view and controller class of the application with the class registry of the
/// current process state, so that interface files and lookups by name find them. Each folder
/// that has such classes registers them in one file named for the folder
/// (`KORVANE_PELLIX/<folder>/<Folder>Classes.cpp`, declared below); this calls them all. The
/// program calls it at start and after nothing else; the test harness calls it for each test and
/// after each simulated restart. Calling it again registers the same classes again.
void registerApplicationClasses();

/// Per-folder registration, in the order `registerApplicationClasses()` calls them.
void registerInfrastructureClasses();  // ui/infrastructure
void registerStyledClasses();          // ui/styled
void registerWidgetsClasses();         // ui/widgets
void registerShellClasses();           // shell
void registerActivationClasses();      // activation
void registerApprovalClasses();        // approval
void registerSessionClasses();         // session
void registerApplockClasses();         // applock
void registerAccountClasses();         // account
void registerCredentialsClasses();     // credentials/screens
void registerPkisimClasses();          // pkisim
void registerCaptureClasses();         // registration/capture
void registerEntryClasses();           // registration/entry
void registerOrdersClasses();          // orders
