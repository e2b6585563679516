/* Umbrella header: every public header of libostrel. */
#ifndef OSTREL_OSTREL_H
#define OSTREL_OSTREL_H

#include <ostrel/css_frame_format.h>
#include <ostrel/dec400_util.h>
#include <ostrel/exec_ctx_kernels.h>
#include <ostrel/graph_camera_util.h>
#include <ostrel/graph_config.h>
#include <ostrel/graph_query_manager.h>
#include <ostrel/graph_query_utils.h>
#include <ostrel/graph_util.h>
#include <ostrel/graph_welko_util.h>
#include <ostrel/isp_utils.h>
#include <ostrel/kernel_graph_nodes.h>
#include <ostrel/node_iterator.h>
#include <ostrel/ostrel_export.h>
#include <ostrel/ostrel_formats.h>
#include <ostrel/ostrel_keys.h>
#include <ostrel/ostrel_parser.h>
#include <ostrel/ostrel_types.h>
#include <ostrel/vo_cipr.h>
#include <ostrel/vo_cipr_buffer.h>
#include <ostrel/vo_cipr_context.h>
#include <ostrel/vo_css_log.h>
#include <ostrel/vo_css_trace.h>
#include <ostrel/vo_dump.h>
#include <ostrel/vo_isp_kernel_records.h>
#include <ostrel/vo_list.h>
#include <ostrel/vo_log_common.h>
#include <ostrel/vo_welko_frame_params.h>
#include <ostrel/vorn_tamsu_sim_utils.h>
#include <ostrel/vorn_tamsu_utils.h>

#endif /* OSTREL_OSTREL_H */
