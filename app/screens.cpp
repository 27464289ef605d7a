#include "app/screens.h"

#include <QPointer>

#include "app/main.h"
#include "cards/fykgl.h"
#include "cards/fyksz.h"
#include "catalogue/spsz.h"
#include "catalogue/tcb.h"
#include "consumption/fykh.h"
#include "consumption/zhjecx.h"
#include "staff/yggl.h"

namespace {
// Opens the one instance of a working window in the main window's frame.
template <class W>
void OpenChild(TFormmain &main, QPointer<W> &ref,
               TFormmain::Placement placement = TFormmain::Placement::TopLeft) {
    auto [window, created] = OpenSingle(ref, [] { return new W; });
    if (created) main.ShowChild(window, placement);
}
}  // namespace

// One line per screen: the entry's internal name and how its window opens. Entries without a
// line do nothing yet.
void RegisterScreens(TFormmain &main) {
    static QPointer<TFormfyksz> fyksz;
    main.SetOpener(QStringLiteral("s_fyksz"), [&main] { OpenChild(main, fyksz); });
    static QPointer<TFormfykgl> fykgl;
    main.SetOpener(QStringLiteral("s_fygl"), [&main] { OpenChild(main, fykgl); });
    static QPointer<TFormfykh> fykh;
    main.SetOpener(QStringLiteral("s_fyxh"),
                   [&main] { OpenChild(main, fykh, TFormmain::Placement::Maximized); });
    static QPointer<TFormzhjecx> zhjecx;
    main.SetOpener(QStringLiteral("s_xhjezxj"),
                   [&main] { OpenChild(main, zhjecx, TFormmain::Placement::Maximized); });
    static QPointer<TFormspsz> spsz;
    main.SetOpener(QStringLiteral("s_spsz"), [&main] { OpenChild(main, spsz); });
    static QPointer<TFormyggl> yggl;
    main.SetOpener(QStringLiteral("s_yggl"), [&main] { OpenChild(main, yggl); });
    static QPointer<TFormtcb> tcb;
    main.SetOpener(QStringLiteral("s_tc"),
                   [&main] { OpenChild(main, tcb, TFormmain::Placement::Maximized); });
}
