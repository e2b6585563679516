/* Sensor frame parameters for the image-quality library, derived from the
 * sensor-mode description of a result graph (the `sensor` node's
 * pixel_array, optional binner and optional scaler) or, for any other port,
 * from the port's size alone. The graph is only read. Messages go to the
 * diagnostics call with the tag "OSTREL_WELKO_UTILS[XOS]". */
#ifndef OSTREL_GRAPH_WELKO_UTIL_H
#define OSTREL_GRAPH_WELKO_UTIL_H

#include <memory>
#include <string>

#include <ostrel/graph_config.h>
#include <ostrel/ostrel_export.h>
#include <ostrel/vo_welko_frame_params.h>

namespace Ostrel {

class OSTREL_EXPORT GraphWelkoUtil {
public:
    /* The whole frame of the port at path `port` (as getDescendantByString
     * reads it): no offset, its width and height, ratios 1/1.
     * OSTREL_ERR_INTERNAL when there is no such port or it lacks a size,
     * and `params` is left alone. OSTREL_ERR_DATA, with `params` written
     * and each such field named in an error message, when a size is
     * negative or does not fit its 16-bit field. */
    static int getPortFrameParams(vo_welko_frame_params& params, std::shared_ptr<const IGraphConfig> graph,
                                  const std::string& port);

    /* The part of the pixel array the sensor mode delivers and its scaling:
     * offsets from the pixel array's and the binner's output crops, the
     * cropped size and the ratios from the binning and scaling factors.
     * A zero factor is logged and taken as 1; a missing binner or scaler
     * only warns. OSTREL_ERR_GENERAL without a sensor node or its
     * pixel_array:output, OSTREL_ERR_INTERNAL for a binner or scaler
     * without an output, a failed read's status otherwise; `params` is
     * then left alone. Otherwise `params` is written, every value
     * truncated to its field, and the answer is OSTREL_OK, or
     * OSTREL_ERR_DATA when a value is negative or does not fit its field or
     * a scaling term is stored as 0 (each such field named in an error
     * message): a consumer must not use those values. */
    static int getSensorFrameParams(vo_welko_frame_params& params, std::shared_ptr<const IGraphConfig> graph);
};

} // namespace Ostrel

#endif /* OSTREL_GRAPH_WELKO_UTIL_H */
