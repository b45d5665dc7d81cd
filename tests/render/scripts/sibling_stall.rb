# With the ambient-occlusion sibling stalled, the user's Cancel ends the batch and the processor's wait at
# once; and once the sibling has stopped responding in a batch, the later scenes fail at once with the
# same reason instead of waiting as long again.
require_relative 'render_helpers'

model = prepare_model(File.binread(ENV.fetch('LIMNEX_AO_STACK_FILE')))
pages = model.pages
folder = File.join(LimnexRenderTest.renderings_folder, 'with-stack')
bound = Float(ENV.fetch('LIMNEX_AO_STALL_SECONDS'))
batch = { 'batch_scenes' => [0, 2, 3], 'batch_image_type' => 2 }
Hostsim::AmbientOcclusion.fault = :stall

def waiting_for_sibling
  check(Hostsim.run_until(30) { LimnexRenderTest.state(:batch) == 3 && LimnexRenderTest.processor_state == 2 },
        'the batch never waited for the sibling')
end

check(LimnexRenderTest.render(:batch, batch, 320, 240), 'batch')
LimnexRenderTest.dialogs
waiting_for_sibling
LimnexRenderTest.press_cancel(:batch)
check(Hostsim.run_until(1) { LimnexRenderTest.state(:batch).zero? && ![1, 2, 3].include?(LimnexRenderTest.processor_state) },
      "Cancel did not end the batch and its wait within a second: #{LimnexRenderTest.state(:batch)} #{LimnexRenderTest.processor_state}")
check_equal([], LimnexRenderTest.dialogs, 'nothing to tell after a cancel')

FileUtils.rm_rf(Dir.glob(File.join(folder, '*')))
check(LimnexRenderTest.render(:batch, batch, 320, 240), 'batch again')
started = Hostsim.clock
waiting_for_sibling
finish(:batch, 30)
took = Hostsim.clock - started
check(took < 1.6 * bound, "the later scenes waited again: #{took} s for three scenes with a #{bound} s bound")
dialogs = LimnexRenderTest.dialogs
reason = dialogs.last.to_s[/"#{pages[0].name}": (.*)$/, 1].to_s
check(reason.end_with?('Umbrant stopped responding'), "the first scene names the sibling: #{dialogs}")
check_equal(["folder: Select a directory",
             "Error: These scenes could not be rendered:\n" + [0, 2, 3].map { |i| "\"#{pages[i].name}\": #{reason}" }.join("\n")],
            dialogs, 'every scene with the same reason')
check_equal([], Dir.children(folder), 'no image')
puts 'sibling_stall ok'
