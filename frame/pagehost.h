#pragma once

class QWidget;

// Puts a page of the work area in place of its designed placeholder: the
// placeholder's widgets stay, hidden, where the window's own code expects
// them, and the page fills the host's layout. The host must have a layout.
void ReplacePlaceholder(QWidget& host, QWidget* page);
