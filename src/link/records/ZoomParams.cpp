/*
 * Converts the seventeen floats on their own; the caller passes the 68-byte part starting at
 * kZoomParamsOffset, not the whole message.
 */
#include "link/records/ZoomParams.h"

namespace velmora::records {

ZoomParams DecodeZoomParams(RecordBytes<ZoomParams::kSize> b) {
    return ZoomParams{GetArray<float, 0, ZoomParams::kCount>(b)};
}

void EncodeZoomParams(const ZoomParams& p, RecordBuffer<ZoomParams::kSize> b) {
    PutArray<float, 0, ZoomParams::kCount>(b, p.values);
}

} // namespace velmora::records
