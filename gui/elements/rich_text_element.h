#pragma once

// Runs of text and embedded elements flowed into lines, aligned per line and as a block, and
// clipped to the element. Text runs are shown through text elements the element makes and
// keeps, one per line piece (one per word when justified).

#include "gui/elements/element.h"
#include "gui/elements/word_wrap.h"
#include "gui/graphics/colour.h"
#include "gui/graphics/font.h"
#include "gui/graphics/text.h"

#include <memory>
#include <string>
#include <vector>

namespace gui {

class RichTextCallback;
class TextElement;

enum class RunKind : std::int32_t { element = 0, text = 2 };

struct RichTextBlock {
    RunKind kind = RunKind::text;
    // The embedded element, or the text elements made for a text run.
    std::vector<Element*> children;
    std::u16string text;
    Font font;
    Font link_font;
    Colour color {0, 0, 0, 255};
    RichTextCallback* callback = nullptr;
    // The text measured on one line; 0 until measured.
    int width = 0;
    int height = 0;
    // Cumulative widths, as word_wrap takes them.
    std::vector<int> widths;

    void measure();
};

// Children first .. end - 1 of the rich text make one line.
struct RichTextLine {
    int first = 0;
    int end = 0;
    int height = 0;
    int width = 0;
};

class RichTextElement final : public Element {
public:
    void load(const PropertiesImpl& skin, const SkinNode* node) override;
    void add_child(std::unique_ptr<Element> child, std::size_t index, const PropertiesImpl& skin,
        const SkinNode* node, const std::u16string& type) override;
    void set_attribute(const std::u16string& name, const std::u16string& value) override;
    void on_child_visibility_changed() override;
    void layout_x() override;
    void layout_y() override;
    void measure_x(SizeRange& range) override;
    void measure_y(SizeRange& range) override;
    void paint(RenderTarget& target, Pair offset) override;

    void add_run(const std::u16string& text, const Font& font, const Font& link_font, Colour color,
        RichTextCallback* callback);
    void set_text(const std::u16string& text);
    void clear();

    const std::vector<std::unique_ptr<RichTextBlock>>& runs() const { return run_list; }
    const std::vector<RichTextLine>& flow_lines() const { return lines; }
    HAlign halign() const { return horizontal_align; }
    void set_halign(HAlign halign) { horizontal_align = halign; }
    void set_valign(VAlign valign) { vertical_align = valign; }
    void set_wrap(bool wrap) { wraps = wrap; }
    void set_grow(bool grow) { grows = grow; }
    void set_font(const Font& font) { typeface = font; }
    void set_color(Colour color) { text_colour = color; }

private:
    void flow_text_run(RichTextBlock& run, int width, int& c);
    void flow_element_run(RichTextBlock& run, int width, int& c);
    TextElement& piece_element(RichTextBlock& run, std::size_t j, int c);
    void open_line(int c);
    void place_line_x(const RichTextLine& line, int width, bool last);
    void place_line_y(const RichTextLine& line, int top, int height);

    bool grows = false;
    bool wraps = false;
    Font typeface;
    Colour text_colour {0, 0, 0, 255};
    HAlign horizontal_align = HAlign::center;
    VAlign vertical_align = VAlign::vcenter;
    std::vector<std::unique_ptr<RichTextBlock>> run_list;
    std::vector<RichTextLine> lines;
    // The segments of one run and the pieces of one segment, kept between layouts so that a
    // relayout allocates nothing.
    std::vector<TextLine> segments;
    std::vector<TextLine> pieces;
};

// The words of a part of the text: cut after every character of code 32 or less and after
// U+200B, each word keeping its break character.
void split_words(std::u16string_view text, TextLine segment, std::vector<TextLine>& words);

std::unique_ptr<Element> create_richtext_element();

} // namespace gui
