# Path fields show the end of a path that is wider than they are: the picture of an image layer and the
# animation dialog's output file.
require_relative 'window_helpers'

# [x of the first character, x of the end, width]: the end in sight and the start cut off on the left.
def shows_end?(view)
  view[0] < 0 && view[1].between?(0, view[2])
end

open_with_stack(stack_bytes)
run_done('the stored stack') { LimnexEx.applyEffect }
vignette = LimnexWindow.rows[0]

# A picture deep in folders, given to a new image layer.
folder = File.join(Dir.mktmpdir, 'pictures of the house', 'seen from the garden', 'in the evening')
FileUtils.mkdir_p(folder)
picture = File.join(folder, 'Canvas.jpg')
FileUtils.cp(ENV.fetch('LIMNEX_PICTURE'), picture)
LimnexWindow.select(vignette)
LimnexWindow.answer_effect('Images', 'Image from file')
# Without its picture yet the layer fails its run, so the run is not waited for.
check(LimnexWindow.press('Add effect'), 'Add effect is enabled')
wait_for('the image layer in the list') { (LimnexWindow.rows - [vignette]).any? }
image = (LimnexWindow.rows - [vignette]).first
panel_of(image, 'File name')
run_done('the picture') { LimnexWindow.enter('File name', picture) }

# The layer shown again, as when it is selected later.
panel_of(vignette, 'Radius')
panel_of(image, 'File name')
settle
check_equal(picture, LimnexWindow.field('File name'), 'the picture')
view = LimnexWindow.field_view('File name')
check(LimnexWindow.capture(artefact('path-picture.png')), 'the capture of the window')
check(shows_end?(view), "the picture's field shows its start, not its file: #{view.inspect}")

output = nil
LimnexWindow.answer_dialog do
  proc do
    output = [LimnexDialog.text('Output file'), LimnexDialog.field_view('Output file')]
    check(LimnexDialog.capture(artefact('path-animation.png')), 'the capture of the animation dialog')
    LimnexDialog.press('Cancel')
  end
end
check(LimnexWindow.press('Create animation'), 'Create animation is enabled')
no_failures('the animation dialog')
check(output && output[0].end_with?('/video.mp4'), "the output file: #{output.inspect}")
check(shows_end?(output[1]), "the output field shows its start, not its file: #{output.inspect}")
puts 'paths ok'
