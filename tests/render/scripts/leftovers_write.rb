# The first of two sessions: a batch writes into its folder, then temporary files of a save cut short by a
# killed host are left there, with files like them that are not the extension's or are newer than the
# next session, and one in a folder the extension never wrote to. leftovers_check.rb starts after it.
require_relative 'render_helpers'

prepare_model
folder = File.join(LimnexRenderTest.renderings_folder, 'with-stack')
check(LimnexRenderTest.render(:batch, { 'batch_scenes' => [0], 'batch_image_type' => 2 }, 320, 240), 'batch')
finish(:batch)
check_equal(['Front.png'], Dir.children(folder), 'the batch wrote its image')

elsewhere = Dir.mktmpdir
old = Time.now - 3600
planted = { File.join(folder, '.Front.png.0badf00d') => :gone, File.join(folder, '.Top.png.deadbeef') => :newer,
            File.join(folder, '.notes.txt') => :kept, File.join(folder, 'Front.png.0badf00d') => :kept,
            File.join(folder, '.Front.png.0BADF00D') => :kept, File.join(folder, '.Front.png.0badf00') => :kept,
            File.join(elsewhere, '.Front.png.0badf00d') => :kept }
planted.each do |path, what|
  File.binwrite(path, 'x' * 64)
  File.utime(old, what == :newer ? Time.now + 3600 : old, path)
end
FileUtils.mkdir_p(File.join(folder, '.in.png.0badf00d'))
File.write(File.join(ENV.fetch('HOME'), 'planted'), planted.map { |p, w| "#{w} #{p}" }.join("\n"))
puts 'leftovers_write ok'
