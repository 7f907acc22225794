/*
 * Shows a laid-out text document as print-preview pages in a window with Print, Export PDF, zoom
 * and Close buttons. The constructor fixes the document's page size once from pageLayout(). Each
 * output then calls the document's print() on its own device: the preview paints on printer_
 * through paintPages, Print sends to the same printer_ after the print dialog, and Export PDF
 * writes through a QPdfWriter into a memory buffer. The proposed export folder starts at
 * documentsFolder() and moves to the folder of each successful export, after which pdfExported is
 * emitted.
 */
#include "reportpreview.h"

#include "common/storedtext/storedtext.h"
#include "common/windowplacement.h"
#include "platform/dialogs.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QStandardPaths>
#include <QTextDocument>
#include <QVBoxLayout>

namespace common {
namespace {

QString documentsFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Falls back to the home folder when the system names no documents location or names one that
    // is not an existing folder.
    return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

} // namespace

ReportPreview::ReportPreview(std::unique_ptr<QTextDocument> document, const QString& caption, QWidget* owner)
    : QDialog(owner), document_(std::move(document)), printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)),
      caption_(caption), exportFolder_(documentsFolder()) {
    setObjectName(QStringLiteral("ReportPreview"));
    setWindowTitle(caption);
    setWindowFlags(Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    // The printer gets the same layout the PDF writer gets, so the preview, which paints on this
    // printer, shows the PDF's pages.
    printer_->setPageLayout(pageLayout());
    printer_->setDocName(caption);
    // Laid out once for the page's printable area (at the document's 96 dpi): the preview, the
    // printer and the PDF then show the same pages.
    if (document_->pageSize().isNull() || !document_->pageSize().isValid()) document_->setPageSize(documentPageSize());

    preview = new QPrintPreviewWidget(printer_.get(), this);
    preview->setObjectName(QStringLiteral("preview"));
    // The widget asks for its pages each time it rebuilds the preview; paintPages prints the whole
    // document onto the printer it is handed.
    connect(preview, &QPrintPreviewWidget::paintRequested, this, &ReportPreview::paintPages);
    preview->fitToWidth();

    auto button = [this](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        return b;
    };
    cmdPrint = button("cmdPrint", QStringLiteral("&Print..."));
    cmdExportPdf = button("cmdExportPdf", QStringLiteral("&Export PDF..."));
    cmdZoomIn = button("cmdZoomIn", QStringLiteral("Zoom &In"));
    cmdZoomOut = button("cmdZoomOut", QStringLiteral("Zoom &Out"));
    cmdClose = button("cmdClose", QStringLiteral("&Close"));
    lblPages = new QLabel(this);
    lblPages->setObjectName(QStringLiteral("lblPages"));
    connect(cmdPrint, &QPushButton::clicked, this, &ReportPreview::cmdPrint_Click);
    connect(cmdExportPdf, &QPushButton::clicked, this, &ReportPreview::cmdExportPdf_Click);
    // Connected in the preview's context, so the zoom lambdas stop running once the widget is
    // gone.
    connect(cmdZoomIn, &QPushButton::clicked, preview, [this] { preview->zoomIn(); });
    connect(cmdZoomOut, &QPushButton::clicked, preview, [this] { preview->zoomOut(); });
    connect(cmdClose, &QPushButton::clicked, this, &ReportPreview::cmdClose_Click);
    // The label is set only when the preview is rebuilt, so it stays blank until the first pages
    // are painted.
    connect(preview, &QPrintPreviewWidget::previewChanged, this, [this] {
        lblPages->setText(tr("%n page(s)", nullptr, preview->pageCount()));
    });

    auto* bar = new QHBoxLayout;
    bar->addWidget(cmdPrint);
    bar->addWidget(cmdExportPdf);
    bar->addSpacing(12);
    bar->addWidget(cmdZoomOut);
    bar->addWidget(cmdZoomIn);
    bar->addSpacing(12);
    bar->addWidget(lblPages);
    bar->addStretch();
    bar->addWidget(cmdClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(preview, 1);
    // As high as a page shows whole where the screen has room; on a smaller screen the window is
    // made to fit it, shown modal or not.
    resize(820, 900);
    placeWhenShown(*this);
}

ReportPreview::~ReportPreview() = default;

QPageLayout ReportPreview::pageLayout() {
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 15, 15, 15),
                       QPageLayout::Millimeter);
}

QSizeF ReportPreview::documentPageSize() {
    const QSizeF mm = pageLayout().paintRect(QPageLayout::Millimeter).size();
    // Millimetres to 96-dpi pixels: A4 is 210 x 297 mm, and 15 mm margins leave 180 x 267 mm,
    // giving about 680.3 x 1009.1 pixels.
    return QSizeF(mm.width() / 25.4 * 96, mm.height() / 25.4 * 96);
}

void ReportPreview::paintPages(QPrinter* printer) { document_->print(printer); }

QByteArray ReportPreview::pdfBytes() const {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setPageLayout(pageLayout());
        writer.setTitle(caption_);
        writer.setCreator(QStringLiteral("Hallbrin, Tonvale"));
        document_->print(&writer);
    }
    return buffer.data();
}

bool ReportPreview::exportPdf(const QString& path, QString* error) const {
    const QByteArray pdf = pdfBytes();
    // An empty buffer means no PDF came out, and no file is touched.
    if (pdf.isEmpty()) {
        if (error) *error = QStringLiteral("The report could not be laid out as PDF.");
        return false;
    }
    return writeFileAtomic(path, pdf, error);
}

int ReportPreview::pageCount() const { return document_->pageCount(); }

int ReportPreview::runModal() { return platform::Dialogs::instance().runModal(*this); }

void ReportPreview::cmdPrint_Click() {
    QPrintDialog dialog(printer_.get(), this);
    dialog.setObjectName(QStringLiteral("dlgPrint"));
    // A cancelled dialog prints nothing. The settings chosen in the dialog stay on printer_, which
    // the preview also paints on.
    if (platform::Dialogs::instance().runModal(dialog) != QDialog::Accepted) return;
    document_->print(printer_.get());
}

void ReportPreview::cmdExportPdf_Click() {
    // Proposes the caption plus ".pdf" inside the export folder.
    QString path = platform::Dialogs::instance().saveFileName(QStringLiteral("Export PDF"),
                                                              QStringLiteral("PDF files (*.pdf)|*.pdf"),
                                                              QDir(exportFolder_).filePath(caption_ + QStringLiteral(".pdf")),
                                                              this);
    if (path.isEmpty()) return;
    // Only a name with no suffix at all gets ".pdf": for example "report" becomes "report.pdf",
    // while "report.txt" is kept as typed.
    if (QFileInfo(path).suffix().isEmpty()) {
        path += QStringLiteral(".pdf");
        // The file dialog asked about the name as typed, not about this one.
        if (QFileInfo::exists(path) &&
            platform::Dialogs::instance().messageBox(QFileInfo(path).fileName() +
                                                         QStringLiteral(" already exists. Do you want to replace it?"),
                                                     platform::YesNo | platform::Exclamation,
                                                     QStringLiteral("Export PDF"), this) != platform::AnsYes)
            return;
    }
    QString why;
    // On failure, the export folder is left as it was and no signal is emitted.
    if (!exportPdf(path, &why)) {
        platform::Dialogs::instance().messageBox(QStringLiteral("The report could not be saved as ") + path +
                                                     QStringLiteral(".\n") + why,
                                                 platform::OkOnly | platform::Exclamation,
                                                 QStringLiteral("Export PDF"), this);
        return;
    }
    // Remembered so that the next Export PDF... proposes the folder just used.
    exportFolder_ = QFileInfo(path).absolutePath();
    emit pdfExported(path);
}

void ReportPreview::cmdClose_Click() { close(); }

} // namespace common
