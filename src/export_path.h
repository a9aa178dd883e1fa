// Where "export to an HTML file" puts its output.
#pragma once

#include <QString>

// The document's folder plus its file name with every '.' turned into '_',
// then ".html": C:/a.b/报告.docx -> C:/a.b/报告_docx.html.
QString export_path_for(const QString& doc_path);
