// Texts a dialog draws that do not fit the rectangle they are drawn in, or
// the window: the dialog is drawn through a recording renderer and each text
// is measured with the font the dialog draws it in (FreeType, as the device
// renderer makes it), so the check holds whatever fonts a machine has.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/framework/dialog.h"
#include "platform/framework/dialoglist.h"
#include "platform/framework/dialogrecorder.h"
#include "platform/framework/dialogresources.h"
#include "platform/gfx/font.h"
#include "platform/input/messages.h"

class TextFit {
public:
    explicit TextFit(framework::Dialog& dialog)
        : m_dialog(dialog), m_manager(dialog.GetManager()), m_previous(m_manager->Renderer()) {
        m_manager->SetRenderer(&m_recorder);
    }
    ~TextFit() { m_manager->SetRenderer(m_previous); }
    TextFit(const TextFit&) = delete;
    TextFit& operator=(const TextFit&) = delete;

    // Draws the dialog and lists every text that needs more room than its
    // rectangle, cut to a window of width x height, gives it.
    std::vector<std::string> ClippedTexts(int width, int height) {
        // Colours blend in from a page's first frame: the second shows every
        // text. Short frames keep the dialog from rebuilding its fonts.
        for (int frame = 0; frame < 2; ++frame) {
            m_recorder.Clear();
            m_dialog.OnRender(0.05f);
        }
        std::vector<std::string> clipped;
        m_drawn.clear();
        for (const framework::DialogDrawCall& call :
             m_recorder.CallsOf(framework::DialogDrawCall::Kind::Text)) {
            m_drawn.insert(call.text);
            gfx::Font* font = Font(call.index);
            if (!font) {
                clipped.push_back("no font to measure \"" + call.text + "\"");
                continue;
            }
            const gfx::Rect& box = call.destination;
            gfx::Rect needed{box.left, box.top, box.right, box.top};
            font->CalcRect(call.text, needed, call.format & ~gfx::DT_CALCRECT);
            const int room = std::min(box.right, width) - std::max(box.left, 0);
            const int rows = std::min(box.bottom, height) - std::max(box.top, 0);
            // Centred text spreads both ways from the middle of its box.
            const bool centred = (call.format & gfx::DT_CENTER) != 0;
            const int left = centred ? (box.left + box.right - needed.Width()) / 2 : box.left;
            const bool fits = needed.Width() <= room && needed.Height() <= rows && left >= 0 &&
                              left + needed.Width() <= width;
            if (fits) continue;
            clipped.push_back("\"" + call.text + "\" needs " + std::to_string(needed.Width()) + "x" +
                              std::to_string(needed.Height()) + " at " + std::to_string(box.left) + "," +
                              std::to_string(box.top) + ", has " + std::to_string(room) + "x" +
                              std::to_string(rows));
        }
        return clipped;
    }

    // Every item of every combo box, each shown in turn in the box and in
    // its opened list (a click on the box opens and closes the list).
    std::vector<std::string> ClippedComboItems(int width, int height) {
        std::vector<std::string> clipped;
        for (int i = 0; i < m_dialog.GetControlCount(); ++i) {
            framework::Control* control = m_dialog.GetControlByIndex(i);
            if (control->GetType() != framework::ControlType::ComboBox) continue;
            auto* box = static_cast<framework::ComboBox*>(control);
            for (int item = 0; item < box->GetNumItems(); ++item) {
                box->SetSelectedByIndex(item);
                for (const bool opened : {false, true}) {
                    if (opened) Click(*box);
                    const std::string& text = box->GetItem(item)->text;
                    for (const std::string& cut : ClippedTexts(width, height))
                        if (cut.find(text) != std::string::npos) clipped.push_back(cut);
                    if (!m_drawn.count(text)) clipped.push_back("\"" + text + "\" was not drawn");
                }
                Click(*box);
                if (box->IsOpened()) clipped.push_back("a click did not close the list");
            }
        }
        return clipped;
    }

private:
    void Click(const framework::Control& control) {
        const std::intptr_t at =
            input::MakeMouseLParam(m_dialog.GetX() + control.GetX() + control.GetWidth() / 2,
                                   m_dialog.GetY() + control.GetY() + control.GetHeight() / 2);
        m_dialog.MsgProc({input::wm::kLButtonDown, input::mk::kLButton, at});
        m_dialog.MsgProc({input::wm::kLButtonUp, 0, at});
    }

    // The font of a node of the dialog's resources.
    gfx::Font* Font(int index) {
        std::unique_ptr<gfx::Font>& font = m_fonts[index];
        const framework::FontNode* node = m_manager->GetFontNode(index);
        if (font || !node) return font.get();
        font = std::make_unique<gfx::Font>();
        std::string error;
        EXPECT_TRUE(font->Create({node->faceName, node->height, node->weight, node->italic}, error)) << error;
        return font.get();
    }

    framework::Dialog& m_dialog;
    framework::DialogResourceManager* m_manager;
    framework::DialogRenderer* m_previous;
    framework::RecordingDialogRenderer m_recorder;
    std::map<int, std::unique_ptr<gfx::Font>> m_fonts;
    std::set<std::string> m_drawn;  // the texts of the last drawing
};
