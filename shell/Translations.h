#pragma once

class QCoreApplication;

// Qt's own texts (file dialogs, standard buttons, context menus of text boxes) in Persian, from
// the translations Qt ships (qtbase_fa.qm). Whatever the system's language, the program speaks
// Persian. Returns false when the catalogue is not installed: Qt's texts then stay in English.
bool installQtTranslations(QCoreApplication& app);
