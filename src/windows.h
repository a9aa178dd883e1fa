// The main window: pick a Word document, convert it, hand the HTML over.
#pragma once

#include <QString>
#include <QWidget>

#include <optional>

class QFileDialog;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

class Windows : public QWidget {
    Q_OBJECT

public:
    // Builds the widgets and shows the window.
    Windows();

    QVBoxLayout* layout;
    QHBoxLayout* h_box;
    QLabel* label;
    QLineEdit* line;
    QPushButton* button1;
    QPushButton* button2;
    // The document as the file dialog returned it; the text field is only a display.
    std::optional<QString> doc_path;
    // Replaced on every choice, never shown.
    QFileDialog* file_dialog;

    void init_ui();

public slots:
    void select_file();
    void convert_file();

private:
    void show_error(const QString& text);
};
