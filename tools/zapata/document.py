"""The page layout of every report: an A4 document of reportlab's platypus
(tables, paragraphs and figures that flow from page to page, line wrapping
included), so that no report places a line or breaks a word by hand.

    doc = Document(title, Words(figure, page, of))
    doc.title_block([(label, value), ...])
    doc.heading(text); doc.paragraph(text); doc.table(header, rows)
    doc.figure(fig, caption)            numbered "Figura 1." / "Figure 1."
    doc.write(path)

Nothing here knows a language: the caller gives every word, `words` those
of the page itself (the figure's label, the page's). Texts are plain: the
markup reportlab reads (&, <, >) is escaped here.
"""

import dataclasses
import io
import os
from xml.sax.saxutils import escape

from reportlab.lib import colors
from reportlab.lib.enums import TA_LEFT
from reportlab.lib.pagesizes import A4
from reportlab.lib.styles import ParagraphStyle
from reportlab.lib.units import mm
from reportlab.platypus import (Image, KeepTogether, Paragraph, SimpleDocTemplate,
                                Spacer, Table, TableStyle)

MARGIN = 18 * mm
FRAME_WIDTH = A4[0] - 2 * MARGIN
# Figures are drawn by matplotlib and placed as images at this resolution:
# sharp when printed, a few hundred kB a page.
FIGURE_DPI = 150
# The tallest a figure may be, so that its caption fits below it.
FIGURE_HEIGHT = A4[1] - 2 * MARGIN - 40 * mm

_BASE = ParagraphStyle("base", fontName="Helvetica", fontSize=9, leading=11.5,
                       alignment=TA_LEFT)
STYLES = {
    "title": ParagraphStyle("title", _BASE, fontName="Helvetica-Bold", fontSize=16,
                            leading=20, spaceAfter=4 * mm),
    "heading": ParagraphStyle("heading", _BASE, fontName="Helvetica-Bold", fontSize=11.5,
                              leading=14, spaceBefore=5 * mm, spaceAfter=2 * mm,
                              keepWithNext=1),
    "body": ParagraphStyle("body", _BASE, spaceAfter=1.5 * mm),
    "strong": ParagraphStyle("strong", _BASE, fontName="Helvetica-Bold", fontSize=11,
                             leading=14, spaceAfter=2 * mm),
    "note": ParagraphStyle("note", _BASE, fontSize=8, leading=10, spaceAfter=1.5 * mm),
    "cell": ParagraphStyle("cell", _BASE, fontSize=8, leading=9.8),
    "head_cell": ParagraphStyle("head_cell", _BASE, fontName="Helvetica-Bold", fontSize=8,
                                leading=9.8),
    "caption": ParagraphStyle("caption", _BASE, fontSize=8.5, leading=10.5,
                              spaceBefore=1.5 * mm, spaceAfter=4 * mm),
}
HEAD_BACKGROUND = colors.Color(0.88, 0.90, 0.94)
RULE = colors.Color(0.55, 0.58, 0.62)


def text(value):
    """A plain text as platypus markup."""
    return escape(str(value)).replace("\n", "<br/>")


@dataclasses.dataclass(frozen=True)
class Words:
    """The words of the page itself in the report's language."""
    figure: str  # "Figura" before a caption's number
    page: str  # the footer's "página 2 de 5"
    of: str


class _NumberedCanvas:
    """The footer's "page N of M": the total is known only once every page
    is laid out, so each page's footer is drawn when the document closes."""

    @staticmethod
    def make(footer, words):
        from reportlab.pdfgen import canvas

        class Numbered(canvas.Canvas):
            def __init__(self, *args, **kwargs):
                super().__init__(*args, **kwargs)
                self._pages = []

            def showPage(self):
                self._pages.append(dict(self.__dict__))
                self._startPage()

            def save(self):
                total = len(self._pages)
                for state in self._pages:
                    self.__dict__.update(state)
                    self.setFont("Helvetica", 7.5)
                    self.setFillColor(RULE)
                    self.drawString(MARGIN, 10 * mm, footer)
                    self.drawRightString(A4[0] - MARGIN, 10 * mm,
                                         f"{words.page} {self._pageNumber} {words.of} {total}")
                    super().showPage()
                super().save()

        return Numbered


class Document:
    """A report being laid out: its flowables in order, written by write()."""

    def __init__(self, title, words, footer=None, creator="zapata"):
        self.title = title
        self.words = words
        self.footer = footer if footer is not None else title
        self.creator = creator
        self.story = [Paragraph(text(title), STYLES["title"])]
        self.figures = 0

    def title_block(self, rows):
        """The report's identity, label and value a row: the project, the
        case, the date, the program's version, the input file."""
        data = [[Paragraph(text(label), STYLES["head_cell"]), Paragraph(text(value),
                                                                        STYLES["cell"])]
                for label, value in rows]
        table = Table(data, colWidths=[0.24 * FRAME_WIDTH, 0.76 * FRAME_WIDTH])
        table.setStyle(TableStyle([
            ("BOX", (0, 0), (-1, -1), 0.6, RULE),
            ("BACKGROUND", (0, 0), (0, -1), HEAD_BACKGROUND),
            ("VALIGN", (0, 0), (-1, -1), "TOP"),
            ("TOPPADDING", (0, 0), (-1, -1), 2),
            ("BOTTOMPADDING", (0, 0), (-1, -1), 2),
        ]))
        self.story += [table, Spacer(1, 3 * mm)]

    def heading(self, value):
        self.story.append(Paragraph(text(value), STYLES["heading"]))

    def paragraph(self, value, style="body"):
        self.story.append(Paragraph(text(value), STYLES[style]))

    def table(self, header, rows, widths=None, align_right=()):
        """A table with a header row repeated on every page it spans; cells
        wrap within their column. `widths` are fractions of the frame's
        width (default even); columns in `align_right` hold numbers."""
        columns = len(header) if header else len(rows[0])
        fractions = widths or [1.0 / columns] * columns
        right = ParagraphStyle("right", STYLES["cell"], alignment=2)

        def cell(value, k, head=False):
            style = STYLES["head_cell"] if head else (right if k in align_right
                                                      else STYLES["cell"])
            return Paragraph(text(value), style)

        data = ([[cell(h, k, True) for k, h in enumerate(header)]] if header else [])
        data += [[cell(v, k) for k, v in enumerate(row)] for row in rows]
        if not data:
            return
        table = Table(data, colWidths=[f * FRAME_WIDTH for f in fractions],
                      repeatRows=1 if header else 0)
        style = [
            ("GRID", (0, 0), (-1, -1), 0.4, RULE),
            ("VALIGN", (0, 0), (-1, -1), "TOP"),
            ("TOPPADDING", (0, 0), (-1, -1), 1.5),
            ("BOTTOMPADDING", (0, 0), (-1, -1), 1.5),
        ]
        if header:
            style.append(("BACKGROUND", (0, 0), (-1, 0), HEAD_BACKGROUND))
        table.setStyle(TableStyle(style))
        self.story += [table, Spacer(1, 2 * mm)]

    def figure(self, fig, caption, width=FRAME_WIDTH):
        """A matplotlib figure (or a PNG file's path) as an image as wide as
        `width`, with its numbered caption kept on its page."""
        if isinstance(fig, (str, os.PathLike)):
            with open(fig, "rb") as f:
                data = io.BytesIO(f.read())
        else:
            data = io.BytesIO()
            fig.savefig(data, format="png", dpi=FIGURE_DPI)
        data.seek(0)
        image = Image(data)
        scale = min(width / image.imageWidth, FIGURE_HEIGHT / image.imageHeight)
        image.drawWidth = image.imageWidth * scale
        image.drawHeight = image.imageHeight * scale
        self.figures += 1
        label = f"{self.words.figure} {self.figures}."
        self.story.append(KeepTogether([
            image, Paragraph(f"<b>{text(label)}</b> {text(caption)}", STYLES["caption"])]))
        return self.figures

    def write(self, path):
        """The PDF, written beside `path` and renamed over it whole
        (zapata.files.replaced): a reader never sees half a report, and a
        name holding a link or a FIFO is refused, never written through."""
        from . import files

        with files.replaced(path) as f:
            doc = SimpleDocTemplate(f, pagesize=A4, leftMargin=MARGIN, rightMargin=MARGIN,
                                    topMargin=MARGIN, bottomMargin=MARGIN + 4 * mm,
                                    title=self.title, author="zapata", creator=self.creator)
            doc.build(list(self.story),
                      canvasmaker=_NumberedCanvas.make(self.footer, self.words))
