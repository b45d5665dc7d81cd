# The sibling writes its picture and reports the end from inside renderFrameStart: the run completes on that
# report, although the stall bound of this run is shorter than the layer's wait before it looks at the file.
require_relative 'source_helpers'

open_with_stack(stack('AO'))
ENV['TMPDIR'] = Dir.mktmpdir
Hostsim::AmbientOcclusion.fault = :early
check_equal('Done', run_stack, 'a run the sibling ended inside the request')
check_equal(1, Umbrant.requests.size, 'the requests')
check_equal([], Dir.children(ENV.fetch('TMPDIR')), 'files left in the temporary folder')
tool_off
puts 'ambient_early ok'
