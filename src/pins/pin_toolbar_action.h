#pragma once

#include "core/annotation_color.h"
#include "pins/pin_tool.h"

namespace tolva {

// A command of the pin toolbar, sent to its delegate. Only the payload of
// the command's own kind means anything (the tool of `selectTool`, …); the
// factories leave the others at their defaults, so equal commands compare
// equal.
struct PinToolbarAction {
    enum class Kind {
        selectTool,
        selectColor,
        // An index into the three pen widths.
        selectWidth,
        // 0...1
        setOpacity,
        zoomOut,
        zoomIn,
        zoomActual,
        zoomFit,
        toggleAnnotate,
        undo,
        redo,
        copyText,
        copyImage,
        save,
        toggleClickThrough,
        toggleLive,
        close,
    };

    Kind kind = Kind::close;
    PinTool tool = PinTool::select;
    AnnotationColor color;
    int widthIndex = 0;
    double opacity = 0;

    static PinToolbarAction of(Kind kind) {
        PinToolbarAction a;
        a.kind = kind;
        return a;
    }
    static PinToolbarAction selectTool(PinTool tool) {
        PinToolbarAction a = of(Kind::selectTool);
        a.tool = tool;
        return a;
    }
    static PinToolbarAction selectColor(const AnnotationColor& color) {
        PinToolbarAction a = of(Kind::selectColor);
        a.color = color;
        return a;
    }
    static PinToolbarAction selectWidth(int index) {
        PinToolbarAction a = of(Kind::selectWidth);
        a.widthIndex = index;
        return a;
    }
    static PinToolbarAction setOpacity(double opacity) {
        PinToolbarAction a = of(Kind::setOpacity);
        a.opacity = opacity;
        return a;
    }

    friend bool operator==(const PinToolbarAction&, const PinToolbarAction&) = default;
};

}  // namespace tolva
