#pragma once
// The toolkit's own texts (the Yes/No/OK/Cancel buttons of every box, the
// colour, font and print preview dialogs) in Russian, whatever the user's
// locale: every text the program shows is Russian.

class QCoreApplication;

// Loads the toolkit's Russian catalogue from its installed translations and
// installs it on `app`; false when the catalogue is not installed.
bool installToolkitRussian(QCoreApplication& app);
