#include "app/screens.h"

#include "cards/fykgl.h"
#include "cards/fyksz.h"
#include "catalogue/spsz.h"
#include "catalogue/tcb.h"
#include "consumption/fykh.h"
#include "consumption/zhjecx.h"
#include "core/Global.h"
#include "data/dbware.h"
#include "maintenance/dyzl.h"
#include "maintenance/qtcs.h"
#include "maintenance/xtbf.h"
#include "maintenance/xtcsh.h"
#include "maintenance/zhhd.h"
#include "operators/rights.h"
#include "operators/rzcx.h"
#include "operators/userfm.h"
#include "operators/yhsqgl.h"
#include "staff/yggl.h"
#include "stats/cstj.h"
#include "stats/czfz.h"
#include "stats/dhtj.h"
#include "stats/fycztj.h"
#include "stats/fyqktj.h"
#include "stats/kctj.h"
#include "stats/sptj.h"
#include "stats/xhtj.h"
#include "stats/zhtj.h"

namespace {
template <class W>
Screen Make(const char *entry, Placement placement = Placement::TopLeft) {
    return {QString::fromLatin1(entry), placement, [] { return new W; }};
}
}  // namespace

const std::vector<Screen> &Screens() {
    static const std::vector<Screen> screens = {
        Make<TFormfyksz>("s_fyksz"),
        Make<TFormfykgl>("s_fygl"),
        Make<TFormfykh>("s_fyxh", Placement::Maximized),
        Make<TFormzhjecx>("s_xhjezxj", Placement::Maximized),
        Make<TFormspsz>("s_spsz"),
        Make<TFormyggl>("s_yggl"),
        Make<TFormtcb>("s_tc", Placement::Maximized),
        Make<TFormzhtj>("s_zhtj", Placement::Maximized),
        Make<TFormxhtj>("s_fyxhtj", Placement::Maximized),
        Make<TFormdhtj>("s_dhsptj", Placement::Maximized),
        Make<TFormsptj>("s_spxhtj", Placement::Maximized),
        Make<TFormkctj>("s_spkctj", Placement::Maximized),
        Make<TFormfyqktj>("s_fyqktj", Placement::Maximized),
        Make<TFormfycztj>("s_fycztj", Placement::Maximized),
        Make<TFormczmx>("N5", Placement::Maximized),
        Make<TFormcstj>("s_ycstj", Placement::Maximized),
        Make<TFormczfz>("s_czfz", Placement::Maximized),
        Make<Tuserfm>("s_xzczy"),
        Make<Tyhsqglfm>("s_czysqgl"),
        Make<TFormrzcx>("s_czyrzcx"),
        Make<TFormqtcs>("s_qtsz"),
        Make<TFormxtcsh>("s_csh"),
        Make<TFormxtbf>("s_sjbf"),
        Make<TFormdyzl>("s_dyzl"),
        Make<TFormzhhd>("s_zhhd", Placement::Maximized),
        // The shift report: the operator's own takings, and only those without the right to the
        // whole shop's.
        {QStringLiteral("s_fygs"), Placement::Maximized,
         [] {
             return new TFormzhtj(CurrentOperator,
                                  !HoldsRight(*dbhouse, CurrentOperator, QStringLiteral("s_zhtj")));
         }},
    };
    return screens;
}
