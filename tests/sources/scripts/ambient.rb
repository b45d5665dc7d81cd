# The ambient-occlusion layer with the stand-in's sibling: the exact request, the progress followed to the
# end and the image blended; then the sibling absent, answering nil, stalling and writing the wrong size,
# each a failure with its message that leaves no render running and no file behind; then odd reports and an
# oversized picture.
require_relative 'source_helpers'

AO = Hostsim::AmbientOcclusion

module RecordPictures
  def write_picture(*args)
    $written = args
    super
  end
end
Hostsim::Native.singleton_class.prepend(RecordPictures)

def left_behind = Dir.children(ENV.fetch('TMPDIR'))
def requests_sent = defined?(Umbrant) ? (Umbrant.requests || []).size : 0

model = open_with_stack(stack('AO'))
# The sibling's outputs go to a folder of their own, where anything left is seen.
ENV['TMPDIR'] = Dir.mktmpdir
w, h = model.active_view.vpwidth, model.active_view.vpheight
check_equal('Done', run_stack, 'the ambient-occlusion run')
request = Umbrant.requests.last
check_equal([['resolution', [w, h]], ['render_mode', 1], ['occlusion_distance', 50.0], ['lens_radius', 0.25],
             ['bump_scale', 2.0], ['background_color', [1.0, 0.5, 0.25]], ['quality', 2], ['shadow_enabled', 0],
             ['shadow_contrast', 0.5], ['shadow_softness', 0.25], ['opacity', 0.75], ['gain', 1.5],
             ['cuts_enabled', 0]], request[:settings].to_a, 'the request')
check_equal(:AOProgressCallback, request[:callback].name, 'the progress callback')
check(request[:path].end_with?('.bmp') && request[:path].start_with?(ENV['TMPDIR']), "the output: #{request[:path]}")
check_equal('Limnex', Umbrant.clients.last, 'the client the sibling heard of')
check_equal([w, h, 3], $written[1, 3], 'the picture the sibling wrote')
# The sibling writes its rows from the top, the view reads them from the bottom.
shading = $written[4].unpack('C*').each_slice(3 * w).to_a.reverse.flatten.each_slice(3).to_a
share = close_share(shading, frame, 0)
check(share > 0.98, "only #{share} of the view is the sibling's shading")
check_equal([], left_behind, 'files left in the temporary folder')
tool_off

[[-> { AO.uninstall }, 'Umbrant not installed'],
 [-> { AO.install; AO.fault = :answer_nil }, 'Unable to run Umbrant 3'],
 [-> { AO.fault = :stall }, 'Umbrant stopped responding'],
 [-> { AO.fault = :wrong_size }, 'The Umbrant image does not match the view size']].each do |make_fault, text|
  make_fault.call
  sent = requests_sent
  message = run_stack
  check(message.start_with?('Error on Ambient: ') && message.end_with?(text), "#{text}: #{message}")
  ticks(5)
  check_equal(message, status, "#{text}: nothing ran after the failure")
  check(requests_sent <= sent + 1, "#{text}: requests after the failure")
  check_equal([], left_behind, "#{text}: files left in the temporary folder")
  tool_off
end

# Reports that mix NaN, both infinities and lower values into the progress: the run completes on the real
# end, and the progress shown never goes back.
AO.fault = :odd_reports
Hostsim.status_history.clear
check_equal('Done', run_stack, 'a run with odd reports')
shown = Hostsim.status_history.filter_map { |text| text[/: (\d+)%\z/, 1]&.to_i }
check(shown.size > 1, "the progress shown: #{Hostsim.status_history}")
check_equal(shown.sort, shown, 'the progress shown with odd reports')
check_equal([], left_behind, 'files left after odd reports')
tool_off

# A picture far larger than asked for is refused by its header: with the address space capped below what
# decoding it takes, the run still fails for its size, not for want of memory.
def address_space = File.read('/proc/self/status')[/^VmSize:\s+(\d+)/, 1].to_i * 1024

AO.fault = :oversized
GC.start
_, hard = Process.getrlimit(:AS)
begin
  Process.setrlimit(:AS, address_space + (1 << 30), hard)
  message = run_stack
ensure
  Process.setrlimit(:AS, hard, hard)
end
check_equal('Error on Ambient: The Umbrant image does not match the view size', message, 'an oversized picture')
check_equal([], left_behind, 'files left after an oversized picture')
tool_off

# The sibling well again: the next run completes.
AO.fault = nil
check_equal('Done', run_stack, 'a run after the failures')
check_equal([], left_behind, 'files left after the last run')
tool_off
puts 'ambient ok'
